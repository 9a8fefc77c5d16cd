// The network module is code loaded into a process that runs as root: it is loaded only from a
// file and folder that root alone can change.
#include "NetAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(NetModule, LoadedOnlyWhenRootAloneCanChangeIt) {
  // The test has to run with an effective uid of 0, because the chown calls below and the rule
  // being checked both assume it.
  ASSERT_EQ(::geteuid(), 0u) << "the rule is root's";
  struct Case {
    const char* what;
    std::function<void(const QByteArray& folder, const QByteArray& file)> change;
    bool loads;
  };
  // Every case starts from a copy owned by the running user, with the folder and file both at
  // 0755. The first case keeps that state and expects loading; each other case loosens the file's
  // or the folder's mode or owner, or puts a link in the file's place, and expects refusal.
  const Case cases[] = {
      {"root's own, as installed", [](const QByteArray&, const QByteArray&) {}, true},
      {"the file writable by its group",
       [](const QByteArray&, const QByteArray& f) { ASSERT_EQ(::chmod(f.constData(), 0775), 0); }, false},
      {"the file writable by anyone",
       [](const QByteArray&, const QByteArray& f) { ASSERT_EQ(::chmod(f.constData(), 0757), 0); }, false},
      {"the file another user's",
       [](const QByteArray&, const QByteArray& f) { ASSERT_EQ(::chown(f.constData(), 65534, 65534), 0); }, false},
      {"the folder writable by anyone",
       [](const QByteArray& d, const QByteArray&) { ASSERT_EQ(::chmod(d.constData(), 0777), 0); }, false},
      {"the folder another user's",
       [](const QByteArray& d, const QByteArray&) { ASSERT_EQ(::chown(d.constData(), 65534, 65534), 0); }, false},
      {"a link to root's own module",
       [](const QByteArray&, const QByteArray& f) {
         ASSERT_EQ(::rename(f.constData(), (f + ".real").constData()), 0);
         ASSERT_EQ(::symlink((f + ".real").constData(), f.constData()), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, so one case's change never carries into the next.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/libzq-orvelle-net.so";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELLE_NET_MODULE), file));
    const QByteArray d = QFile::encodeName(dir.path()), f = QFile::encodeName(file);
    ASSERT_EQ(::chmod(d.constData(), 0755), 0);
    ASSERT_EQ(::chmod(f.constData(), 0755), 0);
    c.change(d, f);
    NetModule::setPathForTesting(file);
    // Both the check and create() are asserted, so whenever trusted refuses the file, create must
    // also return null for the overridden path.
    EXPECT_EQ(NetModule::trusted(file), c.loads);
    EXPECT_EQ(NetModule::create() != nullptr, c.loads);
    // The override is cleared before the next case so it never points at a folder that has already
    // been removed.
    NetModule::setPathForTesting({});
    ::chmod(d.constData(), 0700);
  }
}
