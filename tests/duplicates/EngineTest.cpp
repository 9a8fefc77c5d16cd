#include "DuplicateFilesOpt.h"
#include "SafeFs.h"
#include "TestTree.h"
#include "crc.h"
#include "duplicateFind.h"
#include "getFileList.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Groups = std::vector<std::vector<std::string>>;

struct Result {
  Groups files;
  Groups apps;
};

// Paths relative to `t` (so "a/b"), in the engine's order.
Result search(const TestTree& t, uint64_t limit = 0, bool hidden = true, const std::string& sub = "") {
  duplicateFind f;
  f.setSearchOption(hidden, true);
  f.searchDuplicateFileAtPath(sub.empty() ? t.root() : t.path(sub), limit);
  Result r;
  auto rel = [&](const std::string& p) { return p.substr(t.root().size() + 1); };
  f.forEachDuplicateGroup([&](const std::vector<std::string>& paths) {
    r.files.emplace_back();
    for (const auto& p : paths) r.files.back().push_back(rel(p));
  });
  std::vector<std::vector<AppAttrbItem>> apps;
  f.getAllAppDuplicateDir(apps);
  for (const auto& g : apps) {
    r.apps.emplace_back();
    for (const auto& a : g) r.apps.back().push_back(rel(a.DirectoryPathName));
  }
  return r;
}

// Two different contents of `size` bytes (size > 1024 + 9) with equal first blocks and equal
// CRC-64s: the second differs from the first by the polynomial itself at the end of the file.
std::pair<std::string, std::string> forgedPair(size_t size, unsigned seed) {
  std::string a = randomBytes(size, seed);
  std::string b = a;
  const uint64_t poly = 0xAD93D23594C935A9ULL;  // x^64 is implied
  const size_t bits = size * 8;
  auto flip = [&](unsigned degree) {
    const size_t pos = bits - 1 - degree;  // bit position in the reflected message order
    b[pos / 8] = char(b[pos / 8] ^ (1 << (pos % 8)));
  };
  flip(64);
  for (unsigned j = 0; j < 64; ++j)
    if (poly >> j & 1) flip(j);
  return {a, b};
}

// The runs the engine must give for these sets of copies: each set in walk order with its first
// file moved last, the sets in the order of their first files.
Groups expectedRuns(const TestTree& t, Groups sets) {
  SearchStatus status;
  getFileList w(&status);
  FileTable table;
  std::vector<std::string> bundles;
  EXPECT_TRUE(w.getListAtPath(t.root(), table, bundles, 0));
  std::vector<std::string> order;
  for (size_t i = 0; i < table.size(); ++i) order.push_back(table.path(i).substr(t.root().size() + 1));
  auto pos = [&](const std::string& p) { return std::find(order.begin(), order.end(), p) - order.begin(); };
  for (auto& set : sets) {
    std::sort(set.begin(), set.end(), [&](auto& x, auto& y) { return pos(x) < pos(y); });
    std::rotate(set.begin(), set.begin() + 1, set.end());
  }
  std::sort(sets.begin(), sets.end(), [&](auto& x, auto& y) { return pos(x.back()) < pos(y.back()); });
  return sets;
}

}  // namespace

// Equal CRCs never make copies: the bytes are compared. Files up to 4 KiB are compared whole in
// memory, larger ones read side by side (one read block, several blocks), and more files of one
// size than are read side by side are hashed first and then compared.
TEST(Engine, ForgedPairHasEqualCrcsButNeverGroups) {
  for (size_t size : {size_t(3000), size_t(5000), size_t(200000)}) {
    SCOPED_TRACE(size);
    TestTree t;
    auto [a, b] = forgedPair(size, 5);
    ASSERT_NE(a, b);
    ASSERT_EQ(crc::crc64(a.data(), 1024), crc::crc64(b.data(), 1024));
    ASSERT_EQ(crc::crc64(a.data(), uint32_t(a.size())), crc::crc64(b.data(), uint32_t(b.size())));
    t.write("x/a", a);
    t.write("x/b", b);
    EXPECT_TRUE(search(t).files.empty());
    t.write("x/c", a);  // a real copy of a joins a, b stays out
    EXPECT_EQ(search(t).files, expectedRuns(t, {{"x/a", "x/c"}}));
    for (int i = 0; i < 20; ++i) t.write("y/b" + std::to_string(i), i % 2 ? b : a);
    const Groups many = search(t).files;
    ASSERT_EQ(many.size(), 2u);
    // x/a, x/c and ten copies of a; x/b and ten copies of b
    EXPECT_EQ(std::set<size_t>({many[0].size(), many[1].size()}), std::set<size_t>({11, 12}));
  }
}

// Groups come in the order of their first file; a run lists the copies after the first, then the
// first; files of the same size with other bytes stay out; small files group too.
TEST(Engine, GroupOrderAndContent) {
  TestTree t;
  const std::string big = randomBytes(5000, 1), other = randomBytes(5000, 2), small = "tiny";
  std::string sameHead = big;
  sameHead[4000] ^= 1;  // same first block, other bytes later
  t.write("d/1", big);
  t.write("d/2", other);
  t.write("d/3", small);
  t.write("d/4", sameHead);
  t.write("d/5", big);
  t.write("d/6", small);
  t.write("d/7", big);
  t.write("d/8", "");
  t.write("d/9", "");
  EXPECT_EQ(search(t).files, expectedRuns(t, {{"d/1", "d/5", "d/7"}, {"d/3", "d/6"}}));
}

TEST(Engine, SizeLimitIsStrict) {
  TestTree t;
  t.write("a", std::string(100, 'x'));
  t.write("b", std::string(100, 'x'));
  t.write("c", std::string(101, 'y'));
  t.write("d", std::string(101, 'y'));
  EXPECT_EQ(search(t, 99).files.size(), 2u);
  EXPECT_EQ(search(t, 100).files.size(), 1u);
  EXPECT_EQ(search(t, 101).files.size(), 0u);
}

TEST(Engine, HiddenRules) {
  TestTree t;
  t.write("v/a", "same");
  t.write("v/.b", "same");
  t.write("v/.h/c", "same");
  EXPECT_EQ(search(t).files.at(0).size(), 3u);
  EXPECT_TRUE(search(t, 0, false).files.empty());
  t.write("v/d", "same");
  EXPECT_EQ(search(t, 0, false).files, expectedRuns(t, {{"v/a", "v/d"}}));
  // A search folder that is itself hidden yields nothing without hidden files.
  t.write(".top/x", "same");
  t.write(".top/y", "same");
  EXPECT_TRUE(search(t, 0, false, ".top").files.empty());
  EXPECT_EQ(search(t, 0, true, ".top").files.size(), 1u);
}

TEST(Engine, SystemAndHiddenPredicates) {
  for (const char* p : {"/Library/x", "/SYSTEM", "/bin/ls", "/sbin", "/volumes/a", "/developer/b", "Library"})
    EXPECT_TRUE(getFileList::IsSystemDirectory(p)) << p;
  for (const char* p : {"/usr/bin", "/home/Library", "/Libraryx", "/"})
    EXPECT_FALSE(getFileList::IsSystemDirectory(p)) << p;
  EXPECT_TRUE(getFileList::IsHiddenFile("/a/.b/c"));
  EXPECT_TRUE(getFileList::IsHiddenFile("/.a"));
  EXPECT_FALSE(getFileList::IsHiddenFile("/a/b.c/d"));
  EXPECT_EQ(getFileList::getAppDirectory("/x/Foo.APP/Contents/y.app/z"), "/x/Foo.APP");
  EXPECT_EQ(getFileList::getAppDirectory("/x/.app/y"), "");
  EXPECT_EQ(getFileList::getAppDirectory("/x/app/y"), "");
}

TEST(Engine, Bundles) {
  TestTree t;
  const std::string exe = randomBytes(3000, 9), res = randomBytes(2000, 10);
  for (const std::string b : {"one/Tool.app", "two/Tool.app", "three/Renamed.app"}) {
    t.write(b + "/Contents/MacOS/tool", exe);
    t.write(b + "/Contents/Resources/r", res);
  }
  t.write("four/Other.app/Contents/MacOS/tool", exe);
  t.write("four/Other.app/Contents/Resources/r", randomBytes(2000, 11));  // same sizes, other bytes
  t.write("loose/f", exe);
  t.write("loose/g", exe);
  const Result r = search(t);
  ASSERT_EQ(r.apps.size(), 1u);
  EXPECT_EQ(r.apps[0].size(), 3u);
  EXPECT_EQ(r.files, expectedRuns(t, {{"loose/f", "loose/g"}}));

  // The result tree puts bundle groups first, named after the bundle the others were compared with.
  DuplicateFilesOpt opt;
  opt.setIconProvider(nullptr);
  opt.beginSearchAtPath(QString::fromStdString(t.root()), 0);
  std::shared_ptr<SimpleTreeNode> root;
  ASSERT_TRUE(opt.getDuplicateFiles(root));
  ASSERT_EQ(root->numberOfChildren(), 2);
  auto appGroup = std::static_pointer_cast<SimpleTreeNode>(root->childAtIndex(0));
  EXPECT_EQ(appGroup->data()->extendName(), "APP");
  EXPECT_EQ(appGroup->numberOfChildren(), 3);
  EXPECT_EQ(appGroup->data()->fileSize(), 3u * 5000u);
  EXPECT_TRUE(appGroup->data()->name() == "Tool.app" || appGroup->data()->name() == "Renamed.app");

  // A search inside a bundle finds nothing to compare.
  EXPECT_TRUE(search(t, 0, true, "one/Tool.app").files.empty());
  EXPECT_TRUE(search(t, 0, true, "one/Tool.app").apps.empty());
}

TEST(Engine, LinksHardLinksAndFifos) {
  TestTree t;
  const std::string body = randomBytes(2500, 4);
  t.write("in/a", body);
  ASSERT_EQ(::link(t.path("in/a").c_str(), t.path("in/hard").c_str()), 0);
  // Only one path per inode: a hard link is not a copy.
  EXPECT_TRUE(search(t).files.empty());
  // A link to a folder directly in the search folder is walked, but the files it reaches again
  // are the same files.
  ASSERT_EQ(::symlink(t.path("in").c_str(), t.path("again").c_str()), 0);
  EXPECT_TRUE(search(t).files.empty());
  // Links below the top level are never followed.
  TestTree outside;
  outside.write("o/copy", body);
  t.mkdirs("deep");
  ASSERT_EQ(::symlink(outside.path("o").c_str(), t.path("deep/link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path("o/copy").c_str(), t.path("deep/filelink").c_str()), 0);
  EXPECT_TRUE(search(t).files.empty());
  // Nor is one directly in the search folder: its files lie outside, and are never listed.
  ASSERT_EQ(::symlink(outside.path("o").c_str(), t.path("top").c_str()), 0);
  EXPECT_TRUE(search(t).files.empty());
  // A FIFO is neither opened nor listed; the search does not wait on it.
  ASSERT_EQ(::mkfifo(t.path("in/fifo").c_str(), 0644), 0);
  EXPECT_TRUE(search(t).files.empty());
  // A copy with the same bytes joins the file once, by a real path.
  t.write("in/copy", body);
  const Groups g = search(t).files;
  ASSERT_EQ(g.size(), 1u);
  ASSERT_EQ(g[0].size(), 2u);
  for (const std::string& p : g[0]) EXPECT_EQ(p.rfind("in/", 0), 0u) << p;
}

TEST(Engine, LargeResultTreeKeepsTheEnginesGroupsAndOrder) {
  // Enough groups for the tree to be built by several threads; with an icon provider it is built
  // by one. Both trees list the engine's groups, copies and order.
  TestTree t;
  const int pairs = int(DuplicateFilesOpt::kParallelBuildGroups) + 100;
  for (int i = 0; i < pairs; ++i) {
    const std::string body = "content " + std::to_string(i);
    t.write("a/" + std::to_string(i), body);
    t.write("b/" + std::to_string(i), body);
  }
  Groups expected = search(t).files;
  ASSERT_EQ(expected.size(), size_t(pairs));
  // The tree shows a group's first entry (the one it is named after) last.
  for (auto& g : expected) {
    for (auto& p : g) p = t.path(p);
    std::rotate(g.begin(), g.begin() + 1, g.end());
  }
  auto treeOf = [&](bool withIcons) {
    DuplicateFilesOpt opt;
    opt.setIconProvider(withIcons ? DuplicateFilesOpt::IconProvider([](const QString&, const QString&) { return QIcon(); })
                                  : nullptr);
    opt.beginSearchAtPath(QString::fromStdString(t.root()), 0);
    std::shared_ptr<SimpleTreeNode> root;
    EXPECT_TRUE(opt.getDuplicateFiles(root));
    Groups out;
    for (const TreeNodePtr& g : root->children()) {
      out.emplace_back();
      for (const TreeNodePtr& leaf : g->children())
        out.back().push_back(std::static_pointer_cast<SimpleTreeNode>(leaf)->data()->name().toStdString());
      EXPECT_EQ(g->nodeParent(), root);
    }
    return out;
  };
  EXPECT_EQ(treeOf(false), expected);
  EXPECT_EQ(treeOf(true), expected);
}

TEST(Engine, FacadeTreeProgressAndStop) {
  TestTree t;
  const std::string body = randomBytes(1500, 8);
  t.write("a/x.txt", body);
  t.write("b/y.txt", body);
  t.write("c/z.txt", body);
  DuplicateFilesOpt opt;
  opt.setIconProvider(nullptr);
  std::shared_ptr<SimpleTreeNode> root;
  EXPECT_FALSE(opt.getDuplicateFiles(root));
  EXPECT_EQ(opt.getProgress(), 0u);
  opt.beginSearchAtPath(QString::fromStdString(t.root()), 0);
  EXPECT_EQ(opt.getProgress(), 100u);
  ASSERT_TRUE(opt.getDuplicateFiles(root));
  EXPECT_EQ(root->data()->name(), "Root");
  ASSERT_EQ(root->numberOfChildren(), 1);
  auto g = std::static_pointer_cast<SimpleTreeNode>(root->firstChild());
  ASSERT_EQ(g->numberOfChildren(), 3);
  // Children: the copies after the first two, then the file compared with, then the first copy,
  // whose name the group carries.
  auto leafName = [&](int i) {
    return std::static_pointer_cast<SimpleTreeNode>(g->childAtIndex(i))->data()->name();
  };
  EXPECT_EQ(g->data()->name(), QFileInfo(leafName(2)).fileName());
  EXPECT_EQ(g->data()->extendName(), "txt");
  EXPECT_EQ(g->data()->fileSize(), 4500u);
  auto leaf = std::static_pointer_cast<SimpleTreeNode>(g->childAtIndex(0))->data();
  EXPECT_TRUE(leaf->isLeaf());
  EXPECT_EQ(leaf->fileSize(), 1500u);
  EXPECT_TRUE(leaf->ModificationDate().isValid());
  EXPECT_FALSE(opt.getCurrentSearchFile().isEmpty());
  // One search per instance.
  opt.beginSearchAtPath(QString::fromStdString(t.root()), 0);
  ASSERT_TRUE(opt.getDuplicateFiles(root));

  // A stop asked for before the search begins is honoured.
  DuplicateFilesOpt stopped;
  stopped.stopSearch();
  stopped.beginSearchAtPath(QString::fromStdString(t.root()), 0);
  EXPECT_FALSE(stopped.getDuplicateFiles(root));

  // A path that is not a folder produces no tree.
  DuplicateFilesOpt notFolder;
  notFolder.beginSearchAtPath(QString::fromStdString(t.path("a/x.txt")), 0);
  EXPECT_FALSE(notFolder.getDuplicateFiles(root));
}

// What the search may not look into is left out and counted: a folder it cannot enter and a file
// it cannot open, searched with the rights of a user who may read neither.
TEST(Engine, WhatCannotBeReadIsLeftOutAndCounted) {
  TestTree t;
  const std::string body = randomBytes(3000, 21);
  for (const char* f : {"a/f", "b/f", "locked/c/f", "closed/f", "Locked.app/Contents/f"}) t.write(f, body);
  // Copies met after a bundle that cannot be entered are no part of it (in whatever order the
  // folder lists them).
  Groups expected{{"a/f", "b/f"}};
  for (int i = 0; i < 8; ++i) {
    t.write("c" + std::to_string(i) + "/f", body);
    expected[0].push_back("c" + std::to_string(i) + "/f");
  }
  std::sort(expected[0].begin(), expected[0].end());
  ASSERT_EQ(::chmod(t.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(t.path("locked").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(t.path("Locked.app").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(t.path("closed/f").c_str(), 0600), 0);
  bool valid = false;
  const SafeFs::UserRights nobody = SafeFs::UserRights::of(65534, &valid);
  ASSERT_TRUE(valid);
  duplicateFind f;
  f.setThreadCount(1);  // the whole search on the thread that holds the user's rights
  ASSERT_TRUE(SafeFs::runAs(nobody, [&] { f.searchDuplicateFileAtPath(t.root(), 0); }));
  Groups groups;
  f.forEachDuplicateGroup([&](const std::vector<std::string>& paths) {
    groups.emplace_back();
    for (const auto& p : paths) groups.back().push_back(p.substr(t.root().size() + 1));
    std::sort(groups.back().begin(), groups.back().end());
  });
  EXPECT_EQ(groups, expected);
  EXPECT_EQ(f.foldersLeftOut(), 2u);
  EXPECT_EQ(f.filesLeftOut(), 1u);

  // With nothing in the way, nothing is left out.
  duplicateFind asRoot;
  asRoot.searchDuplicateFileAtPath(t.root(), 0);
  EXPECT_EQ(asRoot.foldersLeftOut() + asRoot.filesLeftOut(), 0u);
}
