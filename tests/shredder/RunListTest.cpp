/*
 * Checks how FileObj items are built from paths and how RunListBuilder::assemble turns the
 * screen's chosen items into the ordered list a run works through. Folder contents come before
 * their folder and links are listed as themselves. Bundles stay whole only when chosen, unticked
 * items are dropped, and nothing is returned once cancelled.
 */
#include "RunListBuilder.h"
#include "ShredderTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
QStringList urls(const FileObjList& list) {
  QStringList out;
  for (const FileObjPtr& f : list) out.append(f->url);
  return out;
}
}  // namespace

TEST(FileObj, BuildsNameTypeAndSize) {
  Scratch s;
  s.folder("dir.d");
  s.file("archive.tar.gz", "12345");
  s.file(".profile", "1");
  s.file("README", "");
  struct Case {
    QString rel;
    bool isDir;
    QString type;
  } cases[] = {{"archive.tar.gz", false, "gz"}, {".profile", false, ""}, {"README", false, ""},
               {"dir.d", true, "Folder"}};
  for (const Case& c : cases) {
    const FileObjPtr f = FileObj::buildFileObj(s.path(c.rel), c.isDir);
    EXPECT_EQ(f->name, c.rel);
    EXPECT_EQ(f->type, c.type) << c.rel.toStdString();
    EXPECT_TRUE(f->isSelect);
    EXPECT_FALSE(f->isSymbolicLink || f->isSSD || f->expanded);
  }
  EXPECT_EQ(FileObj::buildFileObj(s.path("archive.tar.gz"), false)->size, 5);
  // A folder built with buildFileObj gets a non-zero size while listItem leaves it at 0; a missing
  // path also gives 0.
  EXPECT_GT(FileObj::buildFileObj(s.path("dir.d"), true)->size, 0);
  EXPECT_EQ(FileObj::listItem(s.path("dir.d"), true)->size, 0);
  EXPECT_EQ(FileObj::buildFileObj(s.path("missing"), false)->size, 0);
}

// Contents come before their folder, links are listed as themselves (never followed), a chosen
// bundle stays whole, a bundle inside a chosen folder is taken apart, unticked items are left out.
TEST(RunList, ContentsBeforeFoldersWithoutFollowingLinks) {
  Scratch s, outside;
  outside.file("secret/inside", "outside data");
  s.file("A/f", "f");
  s.file("A/B/g", "g");
  s.folder("A/B/C");
  s.file("A/Inner.app/Contents/x", "x");
  ASSERT_EQ(::symlink(outside.std("secret").c_str(), s.std("A/link").c_str()), 0);
  s.file("x-file", "x");
  s.file("y", "y");
  s.file("Solo.app/Contents/bin", "bin");

  FileObjList chosen = {FileObj::listItem(s.path("A"), true), FileObj::listItem(s.path("x-file"), false),
                        FileObj::listItem(s.path("y"), false), FileObj::listItem(s.path("Solo.app"), true)};
  // Unticks y, so it must not appear in the run at all.
  chosen[2]->isSelect = false;
  const FileObjList run = RunListBuilder::assemble(chosen);
  const QStringList order = urls(run);

  QStringList expected;
  for (const char* rel : {"A/f", "A/B", "A/B/g", "A/B/C", "A/Inner.app", "A/Inner.app/Contents",
                          "A/Inner.app/Contents/x", "A/link", "A", "x-file", "Solo.app"})
    expected.append(s.path(rel));
  QStringList sortedOrder = order, sortedExpected = expected;
  sortedOrder.sort();
  sortedExpected.sort();
  // The sorted comparison checks membership alone: y and the content behind the link are both
  // absent.
  EXPECT_EQ(sortedOrder, sortedExpected);
  for (qsizetype i = 0; i < order.size(); ++i)
    for (qsizetype j = i + 1; j < order.size(); ++j)
      EXPECT_FALSE(order[j].startsWith(order[i] + "/")) << order[i].toStdString() << " before its content";
  // A's eight contents come before it, so A sits at index 8, followed by the other ticked chosen
  // items in their chosen order.
  EXPECT_EQ(order.indexOf(s.path("A")), 8);
  EXPECT_EQ(order.mid(9), QStringList({s.path("x-file"), s.path("Solo.app")}));

  for (const FileObjPtr& f : run) {
    const bool chosenItem = f->url == s.path("A") || f->url == s.path("x-file") || f->url == s.path("Solo.app");
    // Only items found by expansion are marked expanded; the three chosen ones keep false.
    EXPECT_EQ(f->expanded, !chosenItem) << f->url.toStdString();
    if (f->url == s.path("A/link")) {
      EXPECT_FALSE(f->isDir);
    }
    if (f->url == s.path("A/B")) {
      EXPECT_EQ(f->type, "Folder");
    }
  }
  EXPECT_EQ(run[8].get(), chosen[0].get());  // the screen's own item, so its row shows the result
}

TEST(RunList, CancelledExpansionGivesNothing) {
  Scratch s;
  s.file("A/f", "f");
  // With cancel already set, the result is empty even for a non-empty folder.
  std::atomic_bool cancel{true};
  EXPECT_TRUE(RunListBuilder::assemble({FileObj::listItem(s.path("A"), true)}, &cancel).isEmpty());
}
