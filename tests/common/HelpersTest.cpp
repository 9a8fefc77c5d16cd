/*
 * Checks a set of shared helpers against fixed cases: the eraser level named for a pass count,
 * release texts parsed into three numbers, tree sizes that count only regular files, the tree
 * walk's post-order and early stop, and the mapping of root's home to the invoking user's. The
 * InvokingUser and ResourcePaths tests set process-wide overrides or environment variables and
 * undo them before they end, so later tests in the same process see the defaults again.
 */
#include "CommUti.h"
#include "InvokingUser.h"
#include "Plist.h"
#include "ResourcePaths.h"
#include "PublicUtilities.h"
#include "TempDir.h"
#include "TreeWalk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <unistd.h>

// Only 2, 3, 7 and 35 passes have names of their own here; any other count, 0 and 99 included,
// gets the same name as 1.
TEST(EraserLevel, NamesByPassCount) {
  struct Case {
    int passes;
    const char* name;
  } cases[] = {{1, "HMG Infosec Standard 5"},       {0, "HMG Infosec Standard 5"},
               {99, "HMG Infosec Standard 5"},      {2, "Peter Gutmann's algorithm 2"},
               {3, "U.S. Army AR380-19"},           {7, "DoD 5220.22-M ECE"},
               {35, "Peter Gutmann's algorithm 35"}};
  for (const auto& c : cases) EXPECT_EQ(PublicUtilities::eraserLevelName(c.passes).toStdString(), c.name);
}

// A text may be quoted or carry a suffix after the third part, and missing parts read as 0, so
// "12" gives 12, 0, 0 and "6.1.0-18-amd64" gives 6, 1, 0.
TEST(SystemVersion, ReleaseTextsBecomeOneNumber) {
  struct Case {
    const char* text;
    unsigned major, minor, bugFix;
  } cases[] = {{"12", 12, 0, 0}, {"\"12\"", 12, 0, 0}, {"10.9", 10, 9, 0}, {"6.1.0-18-amd64", 6, 1, 0},
               {"11.2.3", 11, 2, 3}};
  for (const auto& c : cases) {
    unsigned a = 0, b = 0, d = 0;
    ASSERT_TRUE(PublicUtilities::parseVersion(c.text, &a, &b, &d)) << c.text;
    EXPECT_EQ(a, c.major);
    EXPECT_EQ(b, c.minor);
    EXPECT_EQ(d, c.bugFix);
  }
  // A text with no number at all must fail, while the running system's version, as one combined
  // number, is expected to be at least 100.
  unsigned a = 0, b = 0, d = 0;
  EXPECT_FALSE(PublicUtilities::parseVersion("rolling", &a, &b, &d));
  EXPECT_GE(PublicUtilities::getSystemVersion(), 100);
}

class TreeSizes : public ::testing::Test {
 protected:
  // The parent folders are made first because rel may be nested, and the file holds bytes copies
  // of 'x', so its size is exactly bytes.
  void file(const QString& rel, int bytes) {
    QDir().mkpath(QFileInfo(folder.path(rel)).absolutePath());
    folder.write(rel, QByteArray(bytes, 'x'));
  }
  TestFolder folder;
};

TEST_F(TreeSizes, CountsRegularFilesOnly) {
  QDir().mkpath(folder.path("empty"));
  EXPECT_EQ(CommUti::sizeOfFileRef(folder.path("empty")), 0u);

  file("t/a", 10);
  file("t/sub/b", 5);
  // 10 from a plus 5 from sub/b gives 15, so folders add nothing of their own; asked for a single
  // file, the size is that file's length.
  EXPECT_EQ(CommUti::sizeOfFileRef(folder.path("t")), 15u);
  EXPECT_EQ(CommUti::sizeOfFileRef(folder.path("t/a")), 10u);

  // Links are never followed: a link to a large file or to a folder adds nothing.
  file("big/data", 100000);
  ASSERT_EQ(::symlink(QFile::encodeName(folder.path("big")).constData(),
                      QFile::encodeName(folder.path("t/linkdir")).constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(folder.path("big/data")).constData(),
                      QFile::encodeName(folder.path("t/linkfile")).constData()), 0);
  EXPECT_EQ(CommUti::sizeOfFileRef(folder.path("t")), 15u);
  // A path that does not exist gives 0 rather than an error.
  EXPECT_EQ(CommUti::sizeOfFileRef(folder.path("missing")), 0u);
}

TEST_F(TreeSizes, DeepTreesWalkWithoutRecursion) {
  QString rel = "deep";
  // 300 nested levels; the expected 7 + 3 = 10 shows that the file at the bottom of the chain is
  // still counted.
  for (int i = 0; i < 300; ++i) rel += "/d";
  file(rel + "/f", 7);
  file("deep/g", 3);
  EXPECT_EQ(CommUti::sizeOfFileRef(folder.path("deep")), 10u);
}

TEST(TreeWalkRules, PostOrderAndStop) {
  TestFolder folder;
  QDir().mkpath(folder.path("r/a/b"));
  folder.write("r/a/b/f", "1");
  std::vector<std::string> post;
  TreeWalk::Options o;
  o.postOrder = true;
  // With postOrder each folder is reported a second time after its children, marked by isPost, and
  // only those calls are collected.
  ASSERT_TRUE(TreeWalk::walk(folder.path("r").toStdString(), o, [&](const TreeWalk::Entry& e, bool isPost) {
    if (isPost) post.push_back(e.name);
    return TreeWalk::Action::Continue;
  }));
  EXPECT_EQ(post, (std::vector<std::string>{"b", "a", "r"}));  // children before their folder

  int seen = 0;
  // Returning Stop on the second entry ends the walk there and makes walk return false, so exactly
  // two entries are seen.
  EXPECT_FALSE(TreeWalk::walk(folder.path("r").toStdString(), {}, [&](const TreeWalk::Entry&, bool) {
    return ++seen == 2 ? TreeWalk::Action::Stop : TreeWalk::Action::Continue;
  }));
  EXPECT_EQ(seen, 2);
  // A pseudo file system is never entered.
  EXPECT_FALSE(TreeWalk::walk("/proc", {}, [](const TreeWalk::Entry&, bool) { return TreeWalk::Action::Continue; }));
}

TEST(InvokingUserHome, RootPathsMapToTheUser) {
  // This sets the invoking user for the whole process; clearForTesting at the end undoes it, and a
  // failed EXPECT still reaches that line because EXPECT does not return.
  InvokingUser::setForTesting({"alice", "/home/alice", 1000, 1000});
  EXPECT_EQ(InvokingUser::mapRootHome("/root/Desktop/x"), "/home/alice/Desktop/x");
  EXPECT_EQ(InvokingUser::mapRootHome("/root"), "/home/alice");
  // Only /root itself and paths below "/root/" are mapped: "/rootless" shares the prefix but not
  // the separator, so it stays as it is.
  EXPECT_EQ(InvokingUser::mapRootHome("/rootless/x"), "/rootless/x");
  EXPECT_EQ(InvokingUser::mapRootHome("/tmp/x"), "/tmp/x");
  // The per-user folders of the uninstaller's lists are the invoking user's.
  EXPECT_EQ(CommUti::applicationPaths().first(), "/home/alice/.local/share/applications");
  EXPECT_TRUE(CommUti::widgetPaths().first().startsWith("/home/alice/"));
  EXPECT_EQ(CommUti::pluginPaths().size(), 22);
  EXPECT_EQ(CommUti::pluginPaths().first(), "/home/alice/.local/share/Address Book Plug-Ins");
  InvokingUser::clearForTesting();
}

// With no stored name set, SUDO_UID alone picks the account.
TEST(InvokingUserHome, EnvironmentNamesTheUserWhenNoSettingDoes) {
  UserAccount nobody;
  ASSERT_TRUE(InvokingUser::lookup(QStringLiteral("nobody"), &nobody));
  // SUDO_UID is unset right after current() so no later test sees it.
  qputenv("SUDO_UID", QByteArray::number(nobody.uid));
  const UserAccount acc = InvokingUser::current();
  qunsetenv("SUDO_UID");
  EXPECT_EQ(acc.name, "nobody");
  EXPECT_EQ(acc.home, nobody.home);
}

TEST(InvokingUserHome, PrivilegeToolWinsOverAStaleStoredName) {
  TestFolder folder;
  // The stored name is root, so current() returns root until PKEXEC_UID names another account,
  // which then takes precedence.
  folder.write("TamblewickBase.plist", Plist::toXml(QVariantMap{{"USERNAME", "root"}}));
  ResourcePaths::setResourcesDirForTesting(folder.dir.path());
  UserAccount nobody;
  ASSERT_TRUE(InvokingUser::lookup(QStringLiteral("nobody"), &nobody));
  EXPECT_EQ(InvokingUser::current().name, "root");
  qputenv("PKEXEC_UID", QByteArray::number(nobody.uid));
  EXPECT_EQ(InvokingUser::current().name, "nobody");
  qunsetenv("PKEXEC_UID");
  // This resets the resource folder so later tests read from the default place again.
  ResourcePaths::setResourcesDirForTesting({});
}
