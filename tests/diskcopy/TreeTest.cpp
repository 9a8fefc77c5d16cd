// The file chooser's tree: root listing, lazy folders, ticks, sizes, system items, the list.
#include "Controller.h"
#include "CustemOutlineView.h"
#include "DiskCopyTestSupport.h"
#include "DiskListVC.h"
#include "EumeRoot.h"
#include "FileTreeModel.h"
#include "GetFilesSize.h"
#include "ListFileViewController.h"
#include "NodeTreeOperator.h"
#include "PublicUtilities.h"
#include "ScreenTestSupport.h"
#include "SystemFolder.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace DiskCopyTest;

namespace {

// Both delegate interfaces sit in one object, so a single pointer serves EumeRoot and Controller.
// Each callback only counts, which lets a test wait for an end signal and then check that it came
// exactly as often as expected.
struct Ends : EumeRootDelegate, ControllerDelegate {
  int endScans = 0, endNodes = 0, reloads = 0, copyScans = 0, plainScans = 0;
  void endScan() override { ++endScans; }
  void endEumeNode() override { ++endNodes; }
  void reloadTreeList() override { ++reloads; }
  void copyFileScanFiles() override { ++copyScans; }
  void endScanFiles() override { ++plainScans; }
};

// Keeps the order of the list, so a whole listing order can be compared with one QStringList.
QStringList names(const FileNodeList& nodes) {
  QStringList out;
  for (const FileNodePtr& n : nodes) out << n->name;
  return out;
}

// Lists one root through EumeRoot directly and blocks until endScan is reported. If the wait times
// out, the EXPECT marks the test failed but the array is still returned. Progress must read 100
// once the end is signalled.
FileNodeArray listRoot(const QString& path, Ends* ends) {
  EumeRoot root;
  root.setEumeDelegate(ends);
  FileNodeArray arr = makeFileNodeArray();
  root.eumeAllRootFileNodeWithRootArr(arr, path);
  EXPECT_TRUE(ScreenTest::waitFor([&] { return ends->endScans > 0; }));
  EXPECT_EQ(root.getProgress(), 100);
  return arr;
}

// A folder node with listed children of the given states.
FileNodePtr folderWith(const QList<qint64>& states, FileNodeList* kids) {
  // The children get paths "/f/0", "/f/1", … with f as their father, so state changes can climb
  // from any of them to f.
  FileNodePtr f = FileNode::create("/f", "f", true);
  for (qsizetype i = 0; i < states.size(); ++i) {
    FileNodePtr c = FileNode::create(QStringLiteral("/f/%1").arg(i), QString::number(i), false, f);
    c->state = states[i];
    f->children << c;
    kids->append(c);
  }
  // Marking the folder listed makes its children count as the complete set when a parent's state
  // is worked out from them.
  f->isListed = true;
  return f;
}

}  // namespace

TEST(ChooserTree, RootListsFilesBySizeThenFoldersAndLeavesOutClutter) {
  QTemporaryDir dir;
  file(dir.path() + "/small.txt", "ab");
  file(dir.path() + "/big.bin", QByteArray(5000, 'x'));
  file(dir.path() + "/a-same.txt", "xyz");
  file(dir.path() + "/b-same.txt", "xyz");
  file(dir.path() + "/Zeta/inner.txt");
  file(dir.path() + "/Alpha/inner.txt");
  // These clutter names are expected to be absent from the root listing, while ".hidden-kept"
  // shows that a leading dot alone does not drop an entry.
  for (const char* clutter : {".DS_Store", ".Trashes/x", ".Spotlight-V100/x", ".fseventsd/x"})
    file(dir.path() + "/" + clutter);
  file(dir.path() + "/.hidden-kept");
  // Link to a folder; the expected order places it among the files, ahead of the real folders.
  ASSERT_EQ(::symlink("/etc", QFile::encodeName(dir.path() + "/link-to-etc").constData()), 0);
  Ends ends;
  const FileNodeArray arr = listRoot(dir.path(), &ends);
  // Largest first; of two equal sizes the later one goes first; folders last, by name.
  EXPECT_EQ(names(*arr), QStringList({"big.bin", "b-same.txt", "a-same.txt", "small.txt", ".hidden-kept",
                                      "link-to-etc", "Alpha", "Zeta"}));
  EXPECT_EQ(ends.endScans, 1);
  // Every root entry starts ticked (state 1), has no father, and carries the root path joined with
  // its name.
  for (const FileNodePtr& n : *arr) {
    EXPECT_EQ(n->state, 1);
    EXPECT_FALSE(n->fatherNode());
    EXPECT_EQ(n->path, dir.path() + "/" + n->name);
  }
  // A link to a folder is listed as what it is, never as the folder.
  EXPECT_FALSE(arr->at(5)->isDirectory);
  // A parent of "/" yields "/usr" with no doubled slash.
  EXPECT_EQ(NodeTreeOperator::childPath(QByteArray("/"), QByteArray("usr")), "/usr");
}

TEST(ChooserTree, EmptyMissingAndFileRootsEndTheirListing) {
  QTemporaryDir dir;
  Ends empty;
  // An empty folder and a missing path both give an empty array, yet still report their end,
  // because listRoot waits for endScan.
  EXPECT_TRUE(listRoot(dir.path(), &empty)->isEmpty());
  Ends missing;
  EXPECT_TRUE(listRoot(dir.path() + "/gone", &missing)->isEmpty());
  Ends single;
  // A file given as the root lists just itself, with its 4-byte length.
  const FileNodeArray one = listRoot(file(dir.path() + "/only.txt", "1234"), &single);
  ASSERT_EQ(one->size(), 1);
  EXPECT_EQ(one->at(0)->size, 4u);
}

TEST(ChooserTree, CopyAllListingReportsItsEnd) {
  QTemporaryDir dir;
  file(dir.path() + "/a");
  Ends ends;
  Controller c;
  c.setADelegate(&ends);
  // With both flags true the end comes as copyFileScanFiles, and the one root entry is kept in
  // aRootArr.
  c.eumeAllRootFileNodeWithRootArr(makeFileNodeArray(), dir.path(), true, true);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return ends.copyScans > 0; }));
  EXPECT_EQ(c.aRootArr()->size(), 1);
  // With the first flag only, the end comes as endScanFiles instead.
  c.eumeAllRootFileNodeWithRootArr(makeFileNodeArray(), dir.path(), true, false);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return ends.plainScans > 0; }));
  // With neither flag, neither callback fires: the total stays at 2, so the wait is on isScanning
  // instead.
  c.eumeAllRootFileNodeWithRootArr(makeFileNodeArray(), dir.path(), false, false);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !c.isScanning(); }));
  EXPECT_EQ(ends.copyScans + ends.plainScans, 2);
}

TEST(ChooserTree, FoldersListTheirChildrenOnceOffTheGuiThread) {
  QTemporaryDir dir;
  file(dir.path() + "/F/.hidden");
  file(dir.path() + "/F/.DS_Store");
  file(dir.path() + "/F/sub/x");
  file(dir.path() + "/F/b.txt", "12345");
  Ends ends;
  Controller c;
  c.setADelegate(&ends);
  // The listing is run under a ticked father (1) and an unticked one (0); the children inherit 1
  // or 0 accordingly.
  for (qint64 fatherState : {1, 0}) {
    FileNodePtr f = FileNode::create(dir.path() + "/F", "F", true);
    f->state = fatherState;
    const int before = ends.reloads;
    c.getNodeListWithFaterNode(f);
    c.getNodeListWithFaterNode(f);  // a second request while listing adds nothing
    ASSERT_TRUE(ScreenTest::waitFor([&] { return f->isListed; }));
    // Waits for the background work to settle after isListed, so a late extra reload would still
    // be counted before the check.
    c.eumeRoot()->waitForDone();
    EXPECT_EQ(ends.reloads, before + 1);
    // Below the root every entry shows, hidden ones and clutter names included.
    EXPECT_EQ(names(f->children), QStringList({".DS_Store", ".hidden", "b.txt", "sub"}));
    for (const FileNodePtr& k : f->children) {
      EXPECT_EQ(k->state, fatherState == 0 ? 0 : 1);
      EXPECT_EQ(k->fatherNode(), f);
      EXPECT_EQ(k->path, dir.path() + "/F/" + k->name);
    }
    EXPECT_EQ(f->children[2]->size, 5u);
    EXPECT_TRUE(f->children[3]->isDirectory);
  }
}

TEST(ChooserTree, TicksClimbAndDescend) {
  FileNodeList kids;
  FileNodePtr f = folderWith({0, 0, 0}, &kids);
  // Turns kids[2] into a listed folder with one child, so ticks are tested across two levels.
  FileNodePtr grand = FileNode::create("/f/2/g", "g", false, kids[2]);
  kids[2]->isDirectory = true;
  kids[2]->children << grand;
  kids[2]->isListed = true;
  grand->state = 0;
  struct Step {
    FileNodePtr node;
    qint64 to;
    qint64 father;
  };
  // Two of three ticked: partly; the third too: ticked; all off again: unticked.
  for (const Step& s : {Step{kids[0], 1, 2}, Step{kids[1], 1, 2}, Step{kids[2], 1, 1}, Step{kids[0], 0, 2},
                        Step{kids[1], 0, 2}, Step{kids[2], 0, 0}}) {
    Controller::changeChildrenFilNodeStateWithFileNode(s.node, quint64(s.to));
    Controller::carryUp(s.node);
    EXPECT_EQ(f->state, s.father);
  }
  // A tick on a grandchild climbs to the root as partly ticked.
  grand->state = 1;
  // kids[2]'s only child is ticked, so kids[2] becomes 1. Its siblings are 0, so f becomes 2.
  Controller::carryUp(grand);
  EXPECT_EQ(kids[2]->state, 1);
  EXPECT_EQ(f->state, 2);
  // Ticking a folder ticks every listed descendant.
  Controller::changeChildrenFilNodeStateWithFileNode(f, 1);
  EXPECT_EQ(kids[0]->state, 1);
  EXPECT_EQ(grand->state, 1);
  Controller::changeChildrenFilNodeStateWithFileNode(f, 0);
  EXPECT_EQ(grand->state, 0);
}

TEST(ChooserTree, ModelRulesForTrianglesBoxesAndSystemItems) {
  QTemporaryDir res;
  ResourcePathsGuard guard(res.path());
  FileNodePtr app = FileNode::create("/x/Tools.app", "Tools.app", true);
  FileNodePtr kit = FileNode::create("/x/Kit.framework", "Kit.framework", true);
  FileNodePtr plain = FileNode::create("/x/Docs", "Docs", true);
  // Directories named as .app or .framework get no expand triangle; a plain directory does.
  EXPECT_FALSE(FileTreeModel::isExpandable(*app));
  EXPECT_FALSE(FileTreeModel::isExpandable(*kit));
  EXPECT_TRUE(FileTreeModel::isExpandable(*plain));
  // Without a list, nothing is a system item.
  FileNodePtr usr = FileNode::create("/usr", "usr", true);
  EXPECT_FALSE(usr->isSystemFile());
  // An empty SystemFile.plist still marks nothing.
  file(res.path() + "/SystemFile.plist", "");
  EXPECT_FALSE(usr->isSystemFile());
  file(res.path() + "/SystemFile.plist",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>0</key><string>/boot</string>"
       "<key>1</key><string>/usr</string><key>5</key><string>/x/Docs</string></dict></plist>");
  EXPECT_TRUE(usr->isSystemFile());
  // Only the exact listed path counts; a folder below /usr is not a system item.
  EXPECT_FALSE(FileNode::create("/usr/lib", "lib", true)->isSystemFile());
  EXPECT_FALSE(plain->isSystemFile());  // beyond the count of the keys
  // A system item gets no check-box image at all.
  EXPECT_EQ(FileTreeModel::checkBoxImage(*usr), QString());
  for (auto [state, image] : {std::pair{0, "checkbox_no"}, {1, "checkbox_yes"}, {2, "checkbox_election"}}) {
    plain->state = state;
    EXPECT_EQ(FileTreeModel::checkBoxImage(*plain), image);
  }
}

TEST(ChooserTree, SizeCountsTickedItemsWholeAndPartlyTickedFoldersByChildren) {
  QTemporaryDir dir;
  file(dir.path() + "/A/deep/er/x", QByteArray(1000, 'x'));
  // 64 MiB long, one block of data: the count is what the copy takes, not the length.
  file(dir.path() + "/A/sparse", QByteArray(4096, 's'));
  ASSERT_EQ(::truncate(QFile::encodeName(dir.path() + "/A/sparse").constData(), 64 << 20), 0);
  file(dir.path() + "/A/y", QByteArray(20, 'y'));
  file(dir.path() + "/B/z", QByteArray(300, 'z'));
  file(dir.path() + "/B/w", QByteArray(4000, 'w'));
  file(dir.path() + "/C/q", QByteArray(50000, 'q'));
  file(dir.path() + "/f.txt", QByteArray(7, 'f'));
  ASSERT_EQ(::symlink("/usr", QFile::encodeName(dir.path() + "/A/usr-link").constData()), 0);
  // Counted by walking the disk, because A has no children in the tree; the link to /usr inside it
  // is not followed.
  FileNodePtr a = node(dir.path() + "/A");  // ticked, never listed: everything below, links not followed
  FileNodePtr b = node(dir.path() + "/B");  // partly ticked: only z
  // Partly ticked, so only its own ticked children count: z, but not w, which is set to 0.
  b->state = 2;
  b->children << node(dir.path() + "/B/z") << node(dir.path() + "/B/w");
  b->children[1]->state = 0;
  FileNodePtr c = node(dir.path() + "/C");
  // Unticked, so its 50000 bytes are left out of both totals.
  c->state = 0;
  GetFilesSize counter;
  struct Got : GetFilesSizeDelegate {
    qint64 bytes = -1, length = -1;
    int calls = 0;
    void allCopyFilesSize(qint64 b, qint64 l) override {
      bytes = b;
      length = l;
      ++calls;
    }
  } got;
  counter.setDelegate(&got);
  counter.getAllFilesSizeWithArr({a, b, c, node(dir.path() + "/f.txt")});
  // The delegate must be called exactly once with both totals.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return got.calls == 1; }));
  qint64 want = 0;
  for (const char* counted : {"/A/deep/er/x", "/A/sparse", "/A/y", "/B/z", "/f.txt"})
    want += allocated(dir.path() + counted);
  EXPECT_EQ(got.bytes, want);
  // The 64 MiB sparse length would exceed this, so the test shows that holes are not counted as
  // bytes.
  EXPECT_LT(got.bytes, 1 << 20);
  // What the tree shows and the screen calls "selected": the lengths, holes included.
  qint64 wantLength = 0;
  for (const char* counted : {"/A/deep/er/x", "/A/sparse", "/A/y", "/B/z", "/f.txt"})
    wantLength += QFileInfo(dir.path() + counted).size();
  EXPECT_EQ(got.length, wantLength);
}

TEST(ChooserList, ListingStateThenTicksSelectAllAndDone) {
  QTemporaryDir dir;
  file(dir.path() + "/one", "1");
  file(dir.path() + "/two", "22");
  file(dir.path() + "/Dir/three", "333");
  ListFileViewController list;
  struct Result : ListFileViewControllerDelagate {
    FileNodeArray arr;
    qint64 bytes = -1, length = -1;
    QList<bool> counting;
    void closeWindowWithSelect(const FileNodeArray& a, qint64 b, qint64 l) override {
      arr = a;
      bytes = b;
      length = l;
    }
    void getSelectFilesSize(bool c) override { counting << c; }
  } result;
  list.setDetagate(&result);
  list.getRootNodeListWithPath(dir.path());
  // While listing, the refresh button stays disabled.
  EXPECT_TRUE(list.isScan());
  EXPECT_FALSE(list.refeshButton()->buttonEnabled());
  // Ticks are ignored while listing.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return list.rootNodeArr()->size() == 3; }));
  // Root entries start ticked; a tick that was not ignored would have turned this one to 0.
  list.changeNodeState(list.rootNodeArr()->at(0));
  EXPECT_EQ(list.rootNodeArr()->at(0)->state, 1);
  list.reloadTreeList();  // what the one-second timer does
  EXPECT_FALSE(list.isScan());
  EXPECT_FALSE(list.sortTimer()->isActive());
  EXPECT_TRUE(list.refeshButton()->buttonEnabled());
  EXPECT_TRUE(list.doneButton()->buttonEnabled());
  // Every root entry is still ticked, so select-all shows the fully ticked image.
  EXPECT_EQ(list.selectAllBut()->imageName(ImageStateButton::kNormal), "checkbox_yes");

  list.changeNodeState(list.rootNodeArr()->at(0));
  EXPECT_EQ(list.selectAllButSt(), 2);
  EXPECT_EQ(list.selectAllBut()->imageName(ImageStateButton::kNormal), "checkbox_election");
  list.setAllSelectOrNoSelect();  // from "some": all
  EXPECT_EQ(list.selectAllButSt(), 1);
  list.setAllSelectOrNoSelect();  // from "all": none, and "Done" goes grey
  EXPECT_EQ(list.selectAllButSt(), 0);
  EXPECT_EQ(list.selectAllBut()->imageName(ImageStateButton::kNormal), "checkbox_no");
  EXPECT_FALSE(list.doneButton()->buttonEnabled());

  // Open the folder (listed off the GUI thread) and tick only its child.
  const FileNodePtr folder = list.rootNodeArr()->at(2);
  ASSERT_EQ(folder->name, "Dir");
  list.outlineView()->expand(list.model()->indexOf(folder));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return folder->isListed; }));
  ASSERT_EQ(folder->children.size(), 1);
  // The folder was left unticked by "select none", so its newly listed child starts at 0.
  EXPECT_EQ(folder->children[0]->state, 0);
  list.changeNodeState(folder->children[0]);
  // Its only child is ticked, so carrying up makes the folder fully ticked.
  EXPECT_EQ(folder->state, 1);
  EXPECT_TRUE(list.outlineView()->isExpanded(list.model()->indexOf(folder)));
  list.changeNodeState(list.rootNodeArr()->at(1));  // "one": "two" is larger and lists first
  EXPECT_EQ(list.selectAllButSt(), 2);

  list.doneButtonAction();
  EXPECT_TRUE(list.waitView()->isVisibleTo(&list));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return result.bytes >= 0; }));
  // Counting is reported as started exactly once; no false is recorded.
  EXPECT_EQ(result.counting, QList<bool>{true});
  // The delegate gets the whole root array, the unticked "two" included; the ticks on its nodes
  // say what was chosen.
  EXPECT_EQ(result.arr, list.rootNodeArr());
  EXPECT_EQ(result.bytes, allocated(dir.path() + "/one") + allocated(dir.path() + "/Dir/three"));
  EXPECT_EQ(result.length, 4);  // "1" and "333", as the tree shows them
  EXPECT_FALSE(list.waitView()->isVisibleTo(&list));
}

// A large root arrives as row insertions in the listing's order, never as a reset, with the
// folders' sizes following; a folder opened afterwards gets its rows the same way.
TEST(ChooserList, ListingInsertsRowsInBatchesAndFillsInFolderSizes) {
  QTemporaryDir dir;
  constexpr int kFiles = 3000;
  // Sizes run i % 7, so there are many ties; the order check below only requires sizes never to
  // grow.
  for (int i = 0; i < kFiles; ++i) file(dir.path() + QStringLiteral("/f%1").arg(i), QByteArray(i % 7, 'x'));
  file(dir.path() + "/Dir/inner/a", QByteArray(1500, 'a'));
  file(dir.path() + "/Dir/b", QByteArray(700, 'b'));
  ListFileViewController list;
  int resets = 0, insertions = 0;
  QObject::connect(list.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  // Each batch must be appended after the rows already shown. rowCount already includes the batch
  // here, so, for example, 200 rows arriving when rowCount reads 1200 must start at row 1000.
  QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
    EXPECT_FALSE(parent.isValid());
    EXPECT_EQ(first, list.model()->rowCount() - (last - first + 1));
    ++insertions;
  });
  list.getRootNodeListWithPath(dir.path());
  // A reset made while starting the listing is allowed; only resets during the listing are
  // counted.
  resets = 0;
  ASSERT_TRUE(ScreenTest::waitFor([&] { return list.controller()->getProgress() >= 100; }));
  EXPECT_EQ(resets, 0);
  EXPECT_GT(insertions, 1);
  // 3000 files plus the folder Dir.
  ASSERT_EQ(list.model()->rowCount(), kFiles + 1);
  const FileNodeList& roots = *list.rootNodeArr();
  for (qsizetype i = 1; i < kFiles; ++i) ASSERT_GE(roots[i - 1]->size, roots[i]->size) << i;
  const FileNodePtr folder = roots.last();
  ASSERT_EQ(folder->name, "Dir");
  const QModelIndex sizeCell = list.model()->indexOf(folder, FileTreeModel::kSize);
  // folderSize stays negative until it is computed: 1500 + 700 = 2200, which the size cell then
  // shows formatted.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return folder->folderSize >= 0; }));
  EXPECT_EQ(folder->folderSize, 2200);
  EXPECT_EQ(sizeCell.data(FileTreeModel::kTitleRole).toString(), PublicUtilities::convertVolSpace(2200));

  // From here on, insertions must land under the opened folder rather than at the top level.
  QObject::disconnect(list.model(), &QAbstractItemModel::rowsInserted, nullptr, nullptr);
  QList<std::pair<int, int>> childRows;
  QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int first, int last) {
    EXPECT_EQ(list.model()->nodeAt(parent), folder);
    childRows.append({first, last});
  });
  list.reloadTreeList();
  list.outlineView()->expand(list.model()->indexOf(folder));
  ASSERT_TRUE(ScreenTest::waitFor([&] { return folder->isListed; }));
  // Both children arrive in a single insertion covering rows 0 and 1.
  EXPECT_EQ(childRows, (QList<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(resets, 0);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return folder->children[1]->folderSize >= 0; }));
  // The file b comes before the folder inner, so the folder is row 1, and its size, 1500, is
  // filled in later.
  EXPECT_EQ(folder->children[1]->name, "inner");
  EXPECT_EQ(folder->children[1]->folderSize, 1500);
}

TEST(ChooserList, AnEmptyRootDoesNotStayInItsListingState) {
  QTemporaryDir dir;
  ListFileViewController list;
  list.getRootNodeListWithPath(dir.path());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return list.controller()->getProgress() >= 100; }));
  list.reloadTreeList();
  EXPECT_FALSE(list.isScan());
  EXPECT_TRUE(list.refeshButton()->buttonEnabled());
  // Refresh is enabled again, but "Done" stays disabled because nothing was listed.
  EXPECT_FALSE(list.doneButton()->buttonEnabled());
}

TEST(ChooserDialog, KeepsItselfOpenWhileCounting) {
  // Non-blocking runner, so presentDialog returns and the test can drive the dialog directly.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  auto* vc = new DiskListVC;
  QPointer<StatusAttachedWindow> host = presentDialog(vc, ScreenTest::mainWindow());
  vc->getSelectFilesSize(true);
  // While a size count is running, an idle close does nothing; once the count is reported
  // finished, the same call closes the dialog.
  vc->closeWindowIfIdle();
  EXPECT_FALSE(vc->isDialogClosed());
  vc->getSelectFilesSize(false);
  vc->closeWindowIfIdle();
  EXPECT_TRUE(vc->isDialogClosed());
}
