#include "InvokingUser.h"
#include "ResourcePaths.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void touch(const QString& path) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

// The help links of the settings name either a web page or a page of the user guide in Resources.
TEST(Workspace, ShippedLinksResolveInsideResourcesOnly) {
  QTemporaryDir dir;
  const QString res = dir.path() + "/App.app/Contents/Resources";
  touch(res + "/UserGuide/index.html");
  touch(res + "/UserGuide/page with space.html");
  touch(dir.path() + "/outside.html");
  QDir().mkpath(res + "/UserGuide/folder.html");
  ASSERT_TRUE(QFile::link(dir.path() + "/outside.html", res + "/UserGuide/escape.html"));
  ResourcePaths::setResourcesDirForTesting(res);

  struct Case {
    QString link;
    QUrl expected;
  } cases[] = {
      {"https://example.net/help/", QUrl("https://example.net/help/")},
      {"http://example.net/", QUrl("http://example.net/")},
      {"UserGuide/index.html", QUrl::fromLocalFile(res + "/UserGuide/index.html")},
      {"UserGuide/page%20with%20space.html", QUrl::fromLocalFile(res + "/UserGuide/page with space.html")},
      {"UserGuide/../UserGuide/index.html", QUrl::fromLocalFile(res + "/UserGuide/index.html")},
      {"UserGuide/missing.html", QUrl()},
      {"UserGuide/folder.html", QUrl()},
      {"../../../outside.html", QUrl()},
      {"UserGuide/escape.html", QUrl()},  // a link that leads out of Resources
      {"/etc/passwd", QUrl()},
      {"file:///etc/passwd", QUrl()},
      {"ftp://example.net/", QUrl()},
      {"", QUrl()},
  };
  for (const auto& c : cases) EXPECT_EQ(Workspace::shippedLink(QUrl(c.link)), c.expected) << c.link.toStdString();

  QUrl withFragment = QUrl::fromLocalFile(res + "/UserGuide/index.html");
  withFragment.setFragment("levels");
  EXPECT_EQ(Workspace::shippedLink(QUrl("UserGuide/index.html#levels")), withFragment);
  EXPECT_FALSE(Workspace::openUrl(QUrl("UserGuide/missing.html")));
  ResourcePaths::setResourcesDirForTesting({});
}

// A guide page that cannot be opened is said, in words, with the reason: as root with no other user
// nothing is started (a browser is not run as root); an opener that does not start is named. The
// page's address is given so that the user can open it.
TEST(Workspace, APageThatCannotBeOpenedIsSaidWithItsReason) {
  if (geteuid() != 0) GTEST_SKIP() << "the program runs as root";
  QTemporaryDir dir;
  touch(dir.path() + "/UserGuide/index.html");
  ResourcePaths::setResourcesDirForTesting(dir.path());
  const QString page = QUrl::fromLocalFile(dir.path() + "/UserGuide/index.html").toString(QUrl::FullyEncoded);

  struct Case {
    const char* name;
    UserAccount as;
    bool starts;
    bool opened;
    QStringList said;  // what the message holds; empty: no message
    int runs;          // opener started
  } cases[] = {
      {"root and no one else", {"root", "/root", 0, 0}, true, false, {"runs as root", "no other user", page}, 0},
      {"the user's opener does not start", {"ada", "/home/ada", 4242, 4242}, false, false, {"could not be started", "ada", page}, 1},
      {"the user's opener starts", {"ada", "/home/ada", 4242, 4242}, true, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InvokingUser::setForTesting(c.as);
    int runs = 0;
    uid_t ranAs = 0;
    Workspace::setRunnerForTesting([&](const QString& program, const QStringList& args, const UserAccount& user) {
      ++runs;
      ranAs = user.uid;
      EXPECT_EQ(program, "xdg-open");
      EXPECT_EQ(args, QStringList{page});
      return c.starts;
    });
    QStringList messages;
    Workspace::setOpenFailureHandler([&](const QString& why) { messages << why; });
    EXPECT_EQ(Workspace::openUrl(QUrl("UserGuide/index.html")), c.opened);
    EXPECT_EQ(runs, c.runs);
    if (runs) {
      EXPECT_EQ(ranAs, c.as.uid);
    }
    if (c.said.isEmpty()) {
      EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    } else {
      ASSERT_EQ(messages.size(), 1);
      for (const QString& words : c.said) EXPECT_TRUE(messages[0].contains(words)) << messages[0].toStdString();
    }
  }
  // A page the program does not ship is named.
  QStringList messages;
  Workspace::setOpenFailureHandler([&](const QString& why) { messages << why; });
  EXPECT_FALSE(Workspace::openUrl(QUrl("UserGuide/gone.html")));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("UserGuide/gone.html")) << messages[0].toStdString();
  Workspace::setOpenFailureHandler({});
  Workspace::setRunnerForTesting({});
  InvokingUser::clearForTesting();
  ResourcePaths::setResourcesDirForTesting({});
}

// The bus library's search for a session bus is answered "none" only when it could not find one:
// no address named, no bus in the runtime folder and no dbus-launch to start; a bus in the runtime
// folder, a dbus-launch on the path, or an address already named leave it to the library.
TEST(Workspace, OnlyAHopelessSessionBusSearchIsAnsweredAtOnce) {
  const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray savedPath = qgetenv("PATH");
  if (QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable()) GTEST_SKIP() << "dbus-launch is installed";
  QTemporaryDir runtime, bin;
  ASSERT_TRUE(runtime.isValid() && bin.isValid());
  struct Case {
    const char* name;
    const char* address;
    bool busInRuntime;
    bool launcherOnPath;
    bool answered;
  } cases[] = {
      {"nothing to find", nullptr, false, false, true},
      {"a bus in the runtime folder", nullptr, true, false, false},
      {"a dbus-launch on the path", nullptr, false, true, false},
      {"an address named", "unix:path=/run/user/1000/bus", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(runtime.filePath(QStringLiteral("bus")));
    QFile::remove(bin.filePath(QStringLiteral("dbus-launch")));
    if (c.busInRuntime) touch(runtime.filePath(QStringLiteral("bus")));
    if (c.launcherOnPath) {
      touch(bin.filePath(QStringLiteral("dbus-launch")));
      QFile::setPermissions(bin.filePath(QStringLiteral("dbus-launch")), QFile::ReadOwner | QFile::ExeOwner);
    }
    if (c.address)
      qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
    else
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("PATH", QFile::encodeName(bin.path()));
    EXPECT_EQ(Workspace::answerHopelessBusSearch(), c.answered);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"),
              c.answered ? QByteArray(Workspace::kNoSessionBus) : QByteArray(c.address ? c.address : ""));
  }
  const auto restore = [](const char* name, const QByteArray& value) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  };
  restore("DBUS_SESSION_BUS_ADDRESS", savedAddress);
  restore("XDG_RUNTIME_DIR", savedRuntime);
  restore("PATH", savedPath);
}
