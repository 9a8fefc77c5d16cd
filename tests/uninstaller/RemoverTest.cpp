#include "Fixture.h"
#include "JxAuthorization.h"
#include "SafeRemover.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A mount point by the kernel's own table of this process's mounts.
bool isMounted(const QString& path) {
  QFile f(QStringLiteral("/proc/self/mountinfo"));
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray want = QFile::encodeName(path).replace(" ", "\\040");
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.split(' ').value(4) == want) return true;
  return false;
}

TEST(SafeRemover, RefusesProtectedAndOutsidePaths) {
  Fixture fx("refuse");
  const SafeRemover remover(fx.locations, SafeFs::UserRights{});
  fx.write(fx.root + "/elsewhere/file");
  for (const QString& p : {QStringLiteral("/"), fx.home, fx.locations.configDir, fx.locations.cacheDir,
                           fx.root + "/opt", fx.root + "/home", fx.root + "/elsewhere/file",
                           fx.home + "/.config/../.config", QStringLiteral("relative/path"), QString()}) {
    EXPECT_FALSE(remover.refusal(p).isEmpty()) << p.toStdString();
    EXPECT_FALSE(remover.remove(p).ok) << p.toStdString();
  }
  EXPECT_TRUE(fx.exists(fx.root + "/elsewhere/file"));
  EXPECT_TRUE(fx.exists(fx.locations.configDir));
}

TEST(SafeRemover, LinksNamesMountsAndMissingPaths) {
  Fixture fx("remove");
  const SafeRemover remover(fx.locations, SafeFs::UserRights{});
  const QString outside = fx.root + "/outside/keep";
  fx.write(outside, "keep");

  // A link inside a removed folder goes; what it points at stays.
  const QString withLink = fx.home + "/.config/WithLink";
  fx.write(withLink + "/own");
  fx.link(fx.root + "/outside", withLink + "/to-outside");
  // The item itself is a link: the link goes, never its target.
  const QString asLink = fx.home + "/.cache/AsLink";
  fx.link(fx.root + "/outside", asLink);
  // Names that would mean something to a shell or an option parser.
  const QStringList hostile{fx.home + "/.config/it's \"q\"", fx.home + "/.config/$(touch " + fx.root + "/pwned)",
                            fx.home + "/.config/new\nline", fx.home + "/.config/-rf"};
  for (const QString& p : hostile) fx.write(p + "/inner");
  // A path of more than 300 bytes of multibyte names.
  QString deep = fx.home + "/.local/share/Deep";
  for (int i = 0; i < 12; ++i) deep += QStringLiteral("/ÄÖÜäöüßéèêñ");
  fx.write(deep + "/file");
  ASSERT_GT(QFile::encodeName(deep).size(), 300);
  const QString deepTop = fx.home + "/.local/share/Deep";

  for (const QString& p : QStringList{withLink, asLink, deepTop} + hostile) {
    const SafeRemover::Outcome o = remover.remove(p);
    EXPECT_TRUE(o.ok) << p.toStdString() << ": " << o.message.toStdString();
    EXPECT_FALSE(fx.exists(p)) << p.toStdString();
  }
  EXPECT_TRUE(fx.exists(outside));
  EXPECT_FALSE(fx.exists(fx.root + "/pwned"));

  const SafeRemover::Outcome missing = remover.remove(fx.home + "/.config/NotThere");
  EXPECT_TRUE(missing.ok);
  EXPECT_TRUE(missing.wasMissing);

  // A bind mount of the same file system inside a related folder, or as the related item itself:
  // never entered, so the removal fails, the mount stays and so does what it shows.
  const QString withMount = fx.home + "/.local/share/WithMount";
  fx.write(fx.root + "/bound/precious", "p");
  ASSERT_TRUE(fx.bindMount(fx.root + "/bound", withMount + "/mnt"));
  const QString mountedItem = fx.home + "/.cache/MountedItem";
  ASSERT_TRUE(fx.bindMount(fx.root + "/bound", mountedItem));
  for (const QString& p : {withMount, mountedItem}) {
    EXPECT_FALSE(remover.remove(p).ok) << p.toStdString();
    EXPECT_TRUE(isMounted(p == withMount ? withMount + "/mnt" : p)) << p.toStdString();
  }
  EXPECT_TRUE(fx.exists(fx.root + "/bound/precious"));
  EXPECT_TRUE(fx.exists(withMount + "/mnt/precious"));
}

TEST(SafeRemover, UsersFilesGoWithTheUsersRights) {
  Fixture fx("rights");
  const QString mine = fx.home + "/.config/Mine";
  const QString rootsOwn = fx.home + "/.config/RootsOwn";
  fx.write(mine + "/a");
  fx.write(rootsOwn + "/locked/b");
  ASSERT_TRUE(runTool("/bin/chmod", {"755", "--", fx.root, fx.root + "/home"}));
  ASSERT_TRUE(runTool("/bin/chown", {"-R", "65534:65534", "--", fx.home}));
  ASSERT_TRUE(runTool("/bin/chown", {"-R", "0:0", "--", rootsOwn + "/locked"}));
  bool valid = false;
  const SafeFs::UserRights nobody = SafeFs::UserRights::of(65534, &valid);
  ASSERT_TRUE(valid);
  const SafeRemover remover(fx.locations, nobody);
  EXPECT_TRUE(remover.remove(mine).ok);
  EXPECT_FALSE(remover.remove(rootsOwn).ok);
  EXPECT_TRUE(fx.exists(rootsOwn + "/locked/b"));
}

TEST(JxAuthorization, RemovesChosenPathsAndRefusesTheHome) {
  Fixture fx("jx");
  JxAuthorization* auth = JxAuthorization::shareJxAuthorization();
  ASSERT_EQ(auth, JxAuthorization::shareJxAuthorization());
  const QString inHome = fx.home + "/dup.txt";
  const QString outside = fx.root + "/data/-dup copy.txt";
  fx.write(inHome);
  fx.write(outside);
  fx.link(fx.root + "/data", fx.home + "/link-to-data");
  EXPECT_TRUE(auth->synFastRemovePath(inHome));
  EXPECT_TRUE(auth->synFastRemovePath(outside));
  EXPECT_FALSE(fx.exists(inHome));
  EXPECT_FALSE(fx.exists(outside));
  EXPECT_TRUE(auth->synFastRemovePath(fx.root + "/data/never-there"));
  fx.write(fx.root + "/data/kept");
  EXPECT_FALSE(auth->synFastRemovePath(fx.home + "/link-to-data/kept"));
  EXPECT_TRUE(fx.exists(fx.root + "/data/kept"));
  EXPECT_FALSE(auth->synFastRemovePath(fx.home));
  EXPECT_FALSE(auth->synFastRemovePath("/"));
  EXPECT_FALSE(JxAuthorization::removeItemAtPath(fx.home));
  EXPECT_TRUE(fx.exists(fx.home));
}

TEST(JxAuthorization, RemovesOnlyTheObjectChosen) {
  Fixture fx("jx-identity");
  JxAuthorization* auth = JxAuthorization::shareJxAuthorization();
  for (const QString& path : {fx.home + "/copy.txt", fx.root + "/data/copy.txt"}) {
    fx.write(path, "chosen");
    struct stat chosen {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &chosen), 0);
    // Another file takes the name between the choice and the removal (the chosen one moved
    // aside keeps its inode from being reused).
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + ".aside").constData()), 0);
    fx.write(path + ".new", "other");
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_FALSE(auth->synFastRemovePath(path, SafeFs::Identity::of(chosen))) << path.toStdString();
    EXPECT_TRUE(fx.exists(path)) << path.toStdString();

    struct stat now {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &now), 0);
    EXPECT_TRUE(auth->synFastRemovePath(path, SafeFs::Identity::of(now))) << path.toStdString();
    EXPECT_FALSE(fx.exists(path)) << path.toStdString();
  }
}

}  // namespace
