// The Duplicate Finder's selection model on hand-built trees: ticks, the header box, categories,
// sorting, the summary line, the removal refresh, the scan progress and what a removal is given.
#include "DuplicateOutlineModel.h"
#include "DuplicateRemoval.h"
#include "ScanProgress.h"
#include "ScreenTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTreeView>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct GroupSpec {
  QString name;
  QList<QPair<QString, uint64_t>> leaves;  // path, size
};

std::shared_ptr<SimpleTreeNode> buildTree(const QList<GroupSpec>& groups) {
  auto root = SimpleTreeNode::treeNodeWithData(SimpleNodeData::groupDataWithName(QStringLiteral("Root")));
  for (const GroupSpec& g : groups) {
    auto data = SimpleNodeData::groupDataWithName(g.name);
    data->setExtendName(QFileInfo(g.name).suffix());
    uint64_t total = 0;
    auto group = SimpleTreeNode::treeNodeWithData(std::move(data));
    for (const auto& [path, size] : g.leaves) {
      auto leaf = SimpleNodeData::leafDataWithName(path);
      leaf->setFileSize(size);
      struct stat st {};
      if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        SimpleNodeData::Identity id;
        id.stamp = ObjectStamp::of(st);
        id.known = true;
        leaf->setIdentity(id);
      }
      total += size;
      group->insertChild(SimpleTreeNode::treeNodeWithData(std::move(leaf)), group->numberOfChildren());
    }
    group->data()->setFileSize(total);
    root->insertChild(group, root->numberOfChildren());
  }
  return root;
}

GroupSpec group(const QString& name, int copies, uint64_t size = 10) {
  GroupSpec g{name, {}};
  for (int i = 0; i < copies; ++i) g.leaves.append({QStringLiteral("/d%1/%2").arg(i).arg(name), size});
  return g;
}

SimpleNodeData* dataOf(const TreeNodePtr& n) { return dynamic_cast<SimpleNodeData*>(n->nodeData()); }

struct Loaded {
  DuplicateOutlineModel model;
  explicit Loaded(const QList<GroupSpec>& groups, const QString& path = QStringLiteral("/home/alice/Stuff")) {
    model.setResult(buildTree(groups), path);
    model.loadValueForSegment(0);
  }
  TreeNodePtr group(int i) const { return model.treeData()->childAtIndex(i); }
  TreeNodePtr leaf(int g, int i) const { return group(g)->childAtIndex(i); }
  QString text(int g) const { return dataOf(group(g))->showSelectNumStr(); }
  int state(int g) const { return dataOf(group(g))->selectNum(); }
};

}  // namespace

TEST(DuplicateModel, TicksFollowTheGroupRules) {
  using Tick = DuplicateOutlineModel::Tick;
  Loaded l({group("a.txt", 3)});
  // A group click ticks all but the last copy.
  EXPECT_EQ(l.model.clickCheckbox(l.group(0)), Tick::Done);
  EXPECT_EQ(l.text(0), "2/3");
  EXPECT_EQ(l.state(0), 2);
  EXPECT_TRUE(l.model.isTicked(l.leaf(0, 0).get()));
  EXPECT_FALSE(l.model.isTicked(l.leaf(0, 2).get()));
  // Ticking the last copy asks first; without an answer nothing changes ("Cancel").
  EXPECT_EQ(l.model.clickCheckbox(l.leaf(0, 2)), Tick::NeedsConfirmation);
  EXPECT_EQ(l.text(0), "2/3");
  EXPECT_EQ(l.model.tickedCount(), 2);
  // "OK": every copy ticked, the group is full.
  l.model.confirmDeleteAll(l.leaf(0, 2));
  EXPECT_EQ(l.text(0), "3/3");
  EXPECT_EQ(l.state(0), 1);
  EXPECT_EQ(l.model.headerState(), 1);
  // Unticking a leaf leaves the group partly ticked, then empty.
  l.model.clickCheckbox(l.leaf(0, 0));
  EXPECT_EQ(l.text(0), "2/3");
  EXPECT_EQ(l.state(0), 2);
  // A partly ticked group click unticks everything.
  l.model.clickCheckbox(l.group(0));
  EXPECT_EQ(l.text(0), "0/3");
  EXPECT_EQ(l.state(0), 0);
  EXPECT_EQ(l.model.tickedCount(), 0);
  // A leaf at a time: the first two tick, the third asks.
  EXPECT_EQ(l.model.clickCheckbox(l.leaf(0, 1)), Tick::Done);
  EXPECT_EQ(l.model.clickCheckbox(l.leaf(0, 2)), Tick::Done);
  EXPECT_EQ(l.model.clickCheckbox(l.leaf(0, 0)), Tick::NeedsConfirmation);
  // The ticked list keeps the order of ticking.
  const QList<TreeNodePtr> ticked = l.model.allSelectNumArr();
  ASSERT_EQ(ticked.size(), 2);
  EXPECT_EQ(ticked[0], l.leaf(0, 1));
  EXPECT_EQ(ticked[1], l.leaf(0, 2));
  // No ticks while a removal runs.
  l.model.setCanClick(false);
  EXPECT_EQ(l.model.clickCheckbox(l.group(0)), Tick::Refused);
  EXPECT_EQ(l.model.tickedCount(), 2);
}

TEST(DuplicateModel, HeaderBoxTicksAllButTheLastOfEveryGroup) {
  Loaded l({group("a.txt", 2), group("b.txt", 2)});
  EXPECT_EQ(l.model.headerState(), 0);
  l.model.setAllSelectOrNoSelect(true);
  EXPECT_EQ(l.text(0), "1/2");
  EXPECT_EQ(l.text(1), "1/2");
  EXPECT_EQ(l.model.headerState(), 2);
  EXPECT_EQ(DuplicateOutlineModel::checkImageForState(l.model.headerState()), "checkbox_election");
  l.model.showSummaryForShownRoot();
  EXPECT_EQ(l.model.setSelectCount(), "4 files in Stuff, selected 2 files in All.");
  // A second "on" adds nothing twice.
  l.model.setAllSelectOrNoSelect(true);
  EXPECT_EQ(l.model.tickedCount(), 2);
  l.model.setAllSelectOrNoSelect(false);
  EXPECT_EQ(l.model.tickedCount(), 0);
  EXPECT_EQ(l.text(0), "0/2");
  EXPECT_EQ(l.model.headerState(), 0);
}

namespace {

// What a view shows in the check-box column: each row's image as last announced. A row is read
// again only when a change names it (dataChanged) or when the rows are laid out again (removal,
// sort, reset), as a view repaints; every group counts as expanded.
struct ShownTicks {
  const DuplicateOutlineModel& model;
  QHash<const TreeNode*, QString> shown;

  explicit ShownTicks(const DuplicateOutlineModel& m) : model(m) {
    readAll();
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [this](const QModelIndex& tl, const QModelIndex& br) {
      if (tl.column() > DuplicateOutlineModel::Checkbox) return;
      for (int r = tl.row(); r <= br.row(); ++r) read(model.index(r, 0, tl.parent()));
    });
    QObject::connect(&m, &QAbstractItemModel::layoutChanged, [this] { readAll(); });
    QObject::connect(&m, &QAbstractItemModel::modelReset, [this] { readAll(); });
    QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [this] { readAll(); });
  }
  void read(const QModelIndex& i) {
    shown[static_cast<const TreeNode*>(i.internalPointer())] = i.data(DuplicateOutlineModel::kCheckImageRole).toString();
  }
  void readAll() {
    shown.clear();
    for (int g = 0; g < model.rowCount(); ++g) {
      const QModelIndex group = model.index(g, 0);
      read(group);
      for (int c = 0; c < model.rowCount(group); ++c) read(model.index(c, 0, group));
    }
  }
  // Copies whose box shows another state than the copy has.
  QStringList wrong() const {
    QStringList out;
    for (const TreeNodePtr& group : model.treeData()->children())
      for (const TreeNodePtr& leaf : group->children()) {
        const QString want = model.isTicked(leaf.get()) ? QStringLiteral("checkbox_yes") : QStringLiteral("checkbox_no");
        if (shown.value(leaf.get()) != want) out << dataOf(leaf)->name();
      }
    return out;
  }
};

}  // namespace

// Every copy's box shows its state after every kind of change, the copies of the last group too.
TEST(DuplicateModel, EveryShownCopyShowsItsTick) {
  Loaded l({group("a.txt", 2), group("b.jpg", 3), group("c.txt", 2)});
  ShownTicks view(l.model);
  auto lastGroup = [&] { return l.group(l.model.rowCount() - 1); };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"header box on", [&] { l.model.setAllSelectOrNoSelect(true); }},
      {"header box off", [&] { l.model.setAllSelectOrNoSelect(false); }},
      {"last group's box", [&] { l.model.clickCheckbox(lastGroup()); }},
      {"a copy of the last group", [&] { l.model.clickCheckbox(lastGroup()->childAtIndex(0)); }},
      {"every copy confirmed", [&] {
         l.model.clickCheckbox(lastGroup()->childAtIndex(0));
         l.model.confirmDeleteAll(lastGroup()->childAtIndex(1));
       }},
      {"sort by name", [&] { l.model.sortByColumnClick(DuplicateOutlineModel::NameColumn); }},
      {"category switch and back", [&] {
         l.model.loadValueForSegment(1);
         l.model.setAllSelectOrNoSelect(true);
         l.model.loadValueForSegment(0);
       }},
      {"header box on again", [&] {
         l.model.setAllSelectOrNoSelect(false);
         l.model.setAllSelectOrNoSelect(true);
       }},
      // As the screen ends a removal: the copies that went leave, every other box is cleared.
      {"a removal", [&] {
         l.model.refreshOutlineView(l.leaf(0, 0));
         l.model.updateCheckBox();
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    const QStringList wrong = view.wrong();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(", ")).toStdString();
  }
}

TEST(DuplicateModel, GroupsFallIntoTheirCategories) {
  struct Case {
    const char* name;
    int segment;
  };
  const Case cases[] = {
      {"a.PDF", 1},    {"b.docx", 1},  {"c.html", 1},   {"d.mkv", 2},  {"e.ogg", 2},  {"f.mp3", 3},
      {"g.zip", 4},    {"h.tar", 4},   {"x.tar.gz", 6}, {"i.JPG", 5},  {"j.svg", 5},  {"README", 6},
      {"k.bin", 6},
  };
  QList<GroupSpec> groups;
  for (const Case& c : cases) groups.append(group(c.name, 2, 100));
  // A bundle group is named after the bundle and has the extension "APP".
  groups.append(group("Tool.app", 2, 1000));
  auto tree = buildTree(groups);
  dataOf(tree->lastChild())->setExtendName(QStringLiteral("APP"));
  struct {
    DuplicateOutlineModel model;
  } l;
  l.model.setResult(tree, QStringLiteral("/home/alice/Stuff"));

  for (const Case& c : cases) {
    bool found = false;
    for (const TreeNodePtr& g : l.model.categoryRoot(c.segment)->children())
      found = found || dataOf(g)->name() == QLatin1String(c.name);
    EXPECT_TRUE(found) << c.name << " not in segment " << c.segment;
  }
  EXPECT_EQ(dataOf(l.model.categoryRoot(6)->lastChild())->name(), "Tool.app");
  EXPECT_EQ(l.model.categorySize(6), 3 * 200u + 2000u);
  EXPECT_EQ(l.model.categorySize(0), 13 * 200u + 2000u);
  EXPECT_EQ(l.model.leafCount(1), 6);
  EXPECT_EQ(l.model.categoryTitle(0), "Stuff");
  const char* titles[] = {"Documents", "Videos", "Music", "Archives", "Pictures", "Others"};
  for (int s = 1; s <= 6; ++s) EXPECT_EQ(l.model.categoryTitle(s), titles[s - 1]);

  // Ticks survive a change of category: the categories share the groups.
  l.model.loadValueForSegment(5);
  l.model.clickCheckbox(l.model.treeData()->childAtIndex(0));
  l.model.loadValueForSegment(0);
  EXPECT_EQ(l.model.tickedCount(), 1);
  EXPECT_EQ(l.model.headerState(), 2);
}

TEST(DuplicateModel, SortingSetsIndicatorsAndReachesTheCopies) {
  GroupSpec small{"s.txt", {{"/b/s.txt", 5}, {"/a/s.txt", 5}}};
  GroupSpec big{"b.txt", {{"/z/b.txt", 50}, {"/y/b.txt", 50}}};
  Loaded l({small, big});
  l.model.sortByColumnClick(DuplicateOutlineModel::NameColumn);
  EXPECT_EQ(l.model.indicatorFor(DuplicateOutlineModel::NameColumn), "ic_deascend");
  EXPECT_EQ(dataOf(l.group(0))->name(), "b.txt");
  EXPECT_EQ(dataOf(l.leaf(0, 0))->name(), "/y/b.txt");
  l.model.sortByColumnClick(DuplicateOutlineModel::NameColumn);
  EXPECT_EQ(l.model.indicatorFor(DuplicateOutlineModel::NameColumn), "ic_ascend");
  EXPECT_EQ(dataOf(l.group(0))->name(), "s.txt");
  // Size sorts with no indicator, and the name column loses its own.
  l.model.sortByColumnClick(DuplicateOutlineModel::FileSize);
  EXPECT_EQ(l.model.indicatorFor(DuplicateOutlineModel::FileSize), "");
  EXPECT_EQ(l.model.indicatorFor(DuplicateOutlineModel::NameColumn), "");
  EXPECT_EQ(dataOf(l.group(0))->name(), "s.txt");
  l.model.sortByColumnClick(DuplicateOutlineModel::FileSize);
  EXPECT_EQ(dataOf(l.group(0))->name(), "b.txt");
  // "Select all" leaves the last copy in the current order unticked.
  l.model.setAllSelectOrNoSelect(true);
  EXPECT_FALSE(l.model.isTicked(l.leaf(0, 1).get()));
  EXPECT_TRUE(l.model.isTicked(l.leaf(0, 0).get()));
}

TEST(DuplicateModel, SummaryLine) {
  struct Case {
    unsigned long files;
    int ticks;
    const char* first;
    const char* afterSetSelectCount;
  };
  // The folder name holds a comma: the line is rebuilt from its parts, never cut at the comma.
  const Case cases[] = {
      {4, 0, "4 files in a,b, selected 0 files in All.", "4 files in a,b, selected 0 file in All."},
      {4, 1, "4 files in a,b, selected 1 files in All.", "4 files in a,b, selected 1 files in All."},
      {0, 0, "0 files in a,b, selected 0 file in All.", "0 files in a,b, selected 0 file in All."},
  };
  for (const Case& c : cases) {
    Loaded l({group("a.txt", 4)}, QStringLiteral("/home/alice/a,b"));
    for (int i = 0; i < c.ticks; ++i) l.model.clickCheckbox(l.leaf(0, i));
    EXPECT_EQ(l.model.showSelectCountWithFileCount(c.files, l.model.categoryTitle(0)), c.first);
    EXPECT_EQ(l.model.summaryToolTip(), QStringLiteral("%1 files in a,b").arg(c.files));
    EXPECT_EQ(l.model.setSelectCount(), c.afterSetSelectCount);
  }
}

TEST(DuplicateModel, RemovalRefreshesGroupsAndCounts) {
  Loaded l({group("a.txt", 3), group("b.txt", 3), group("c.jpg", 2)});
  QAbstractItemModel& m = l.model;
  int removedRows = 0;
  QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
    removedRows += last - first + 1;
  });
  // a.txt: two of three ticked; removing both leaves one copy, and the group leaves the list.
  l.model.clickCheckbox(l.group(0));
  // b.txt: one of three ticked; after its removal the group shows 0/2.
  l.model.clickCheckbox(l.leaf(1, 0));
  const TreeNodePtr a = l.group(0), b = l.group(1);
  const QList<TreeNodePtr> ticked = l.model.allSelectNumArr();
  ASSERT_EQ(ticked.size(), 3);
  for (const TreeNodePtr& leaf : ticked) l.model.refreshOutlineView(leaf);
  // The first leaf of a.txt and the leaf of b.txt, then a.txt whose second leaf leaves with it.
  EXPECT_EQ(removedRows, 3);
  EXPECT_EQ(l.model.rowCount(), 2);
  EXPECT_EQ(l.model.treeData()->childAtIndex(0), b);
  EXPECT_EQ(dataOf(b)->showSelectNumStr(), "0/2");
  EXPECT_EQ(dataOf(b)->selectNum(), 0);
  EXPECT_EQ(dataOf(b)->fileSize(), 20u);
  EXPECT_EQ(l.model.categoryRoot(1)->numberOfChildren(), 1);  // gone from Documents too
  EXPECT_EQ(l.model.allTreeNode()->numberOfChildren(), 2);
  EXPECT_EQ(l.model.leafCount(0), 4);
  EXPECT_EQ(l.model.categorySize(1), 20u);
  EXPECT_EQ(l.model.tickedCount(), 0);
  (void)a;

  // In a category view the group leaves both the category and the whole result.
  l.model.loadValueForSegment(5);
  l.model.clickCheckbox(l.model.treeData()->childAtIndex(0));
  l.model.refreshOutlineView(l.model.allSelectNumArr().first());
  EXPECT_FALSE(l.model.hasGroups());
  EXPECT_EQ(l.model.allTreeNode()->numberOfChildren(), 1);

  // A fully ticked group (delete all confirmed) shows what remains.
  l.model.loadValueForSegment(0);
  l.model.clickCheckbox(b);
  l.model.confirmDeleteAll(b->childAtIndex(1));
  l.model.refreshOutlineView(b->childAtIndex(0));
  EXPECT_EQ(dataOf(b)->showSelectNumStr(), "1/1");
}

namespace {

// Everything the removal refresh changes: every category's groups with their texts, states, sizes
// and copies, the counts and the ticks.
QString describe(const DuplicateOutlineModel& m) {
  QStringList out;
  for (int s = 0; s < DuplicateOutlineModel::kSegmentCount; ++s) {
    QStringList groups;
    for (const TreeNodePtr& g : m.categoryRoot(s)->children()) {
      QStringList leaves;
      for (const TreeNodePtr& leaf : g->children())
        leaves << dataOf(leaf)->name() + (m.isTicked(leaf.get()) ? QStringLiteral("*") : QString());
      groups << QStringLiteral("%1 %2 %3 %4 [%5]")
                    .arg(dataOf(g)->name(), dataOf(g)->showSelectNumStr())
                    .arg(dataOf(g)->selectNum())
                    .arg(dataOf(g)->fileSize())
                    .arg(leaves.join(QLatin1Char(',')));
    }
    out << QStringLiteral("%1: %2 leaves, %3 bytes: %4")
               .arg(s)
               .arg(m.leafCount(s))
               .arg(m.categorySize(s))
               .arg(groups.join(QStringLiteral("; ")));
  }
  out << QStringLiteral("ticked %1").arg(m.tickedCount());
  return out.join(QLatin1Char('\n'));
}

}  // namespace

TEST(DuplicateModel, RemovalInOneGoMatchesRemovalLeafByLeaf) {
  // Removed: a.txt and b.jpg (neighbours), e.mp3 (every copy, confirmed) and f.txt (neighbours
  // again), one copy of c.txt (the group stays); d.txt between them and g.txt below them are
  // untouched.
  const QList<GroupSpec> groups = {group("a.txt", 3), group("b.jpg", 2), group("c.txt", 3), group("d.txt", 2),
                                   group("e.mp3", 4), group("f.txt", 2), group("g.txt", 2)};
  auto tickAll = [](Loaded& l) {
    const TreeNodePtr root = l.model.allTreeNode();
    auto byName = [&](const QString& name) {
      for (const TreeNodePtr& g : root->children())
        if (dataOf(g)->name() == name) return g;
      return TreeNodePtr();
    };
    l.model.loadValueForSegment(0);
    l.model.clickCheckbox(byName("a.txt"));
    l.model.clickCheckbox(byName("c.txt")->childAtIndex(1));
    l.model.clickCheckbox(byName("b.jpg"));
    l.model.clickCheckbox(byName("e.mp3"));
    l.model.confirmDeleteAll(byName("e.mp3")->lastChild());
    l.model.clickCheckbox(byName("f.txt"));
  };
  for (const int shown : {0, 1}) {
    SCOPED_TRACE(shown);
    Loaded oneByOne(groups), inOneGo(groups);
    tickAll(oneByOne);
    tickAll(inOneGo);
    oneByOne.model.loadValueForSegment(shown);
    inOneGo.model.loadValueForSegment(shown);
    // The tester checks every row announcement against the tree; the view holds expanded groups and
    // a current copy below every removed row, which has to follow its group up.
    QAbstractItemModelTester tester(&inOneGo.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&inOneGo.model);
    view.expandAll();
    const QModelIndex lastGroup = inOneGo.model.index(inOneGo.model.rowCount() - 1, 0);
    const TreeNodePtr current = inOneGo.model.nodeFor(inOneGo.model.index(1, 0, lastGroup));
    view.setCurrentIndex(inOneGo.model.index(1, 0, lastGroup));
    int shownRowsRemoved = 0;
    QObject::connect(&inOneGo.model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex& parent, int first, int last) {
      if (!parent.isValid()) shownRowsRemoved += last - first + 1;
    });
    const int rowsBefore = inOneGo.model.rowCount();

    for (const TreeNodePtr& leaf : oneByOne.model.allSelectNumArr()) oneByOne.model.refreshOutlineView(leaf);
    inOneGo.model.refreshOutlineView(inOneGo.model.allSelectNumArr());

    EXPECT_EQ(describe(inOneGo.model), describe(oneByOne.model));
    EXPECT_EQ(inOneGo.model.rowCount(), rowsBefore - shownRowsRemoved);
    EXPECT_EQ(inOneGo.model.tickedCount(), 0);
    // What stays shown is the untouched group and the one that lost a copy.
    QStringList left;
    for (int r = 0; r < inOneGo.model.rowCount(); ++r) left << inOneGo.model.index(r, 1).data().toString();
    EXPECT_EQ(left, QStringList({"c.txt", "d.txt", "g.txt"}));
    EXPECT_EQ(inOneGo.model.rowCount(inOneGo.model.index(0, 0)), 2);
    EXPECT_EQ(inOneGo.model.nodeFor(view.currentIndex()), current);
    EXPECT_EQ(view.currentIndex().parent().row(), 2);
  }
}

TEST(DuplicateModel, ProgressCreepsUntilTheEngineReportsMore) {
  ScanProgress p;
  const unsigned engine[] = {0, 0, 0, 6, 6, 5, 50};
  const float shown[] = {0.1f, 0.2f, 0.3f, 6, 6, 0.4f, 50};
  for (size_t i = 0; i < std::size(engine); ++i) EXPECT_FLOAT_EQ(p.next(engine[i]), shown[i]) << i;
  // Capped at 30 while the engine says nothing.
  for (int i = 0; i < 400; ++i) p.next(0);
  EXPECT_FLOAT_EQ(p.next(0), 30);
  // A second scan creeps from the start again, whatever the first reached.
  p.reset();
  EXPECT_FLOAT_EQ(p.next(40), 40);
  p.reset();
  EXPECT_FLOAT_EQ(p.next(0), 0.1f);
}

// What the removal gets when the user confirms: each ticked copy with the copies of its group that
// stay, and a group whose every copy is ticked marked as such.
TEST(DuplicateModel, RemovalSnapshotKeepsTheUntickedCopiesOfEachGroup) {
  Loaded l(QList<GroupSpec>{group("a.txt", 3), group("b.txt", 2)});
  l.model.clickCheckbox(l.leaf(0, 0));
  l.model.clickCheckbox(l.leaf(1, 0));
  l.model.confirmDeleteAll(l.leaf(1, 1));
  const auto items = DuplicateRemoval::snapshot(l.model);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].ticked.path, QByteArray("/d0/a.txt"));
  EXPECT_FALSE(items[0].deleteAll);
  ASSERT_EQ(items[0].kept.size(), 2);
  EXPECT_EQ(items[0].kept[0].path, QByteArray("/d1/a.txt"));
  EXPECT_EQ(items[0].kept[1].path, QByteArray("/d2/a.txt"));
  EXPECT_TRUE(items[1].deleteAll);
  EXPECT_TRUE(items[2].deleteAll);
  EXPECT_TRUE(items[1].kept.isEmpty());
}

