#pragma once
#include "SimpleTreeNode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The duplicate finder's result as the outline shows it: the result root, its six category roots
// (which share the group nodes), the root shown, the ticks and the summary line.
//
// Segments: 0 all (titled with the searched folder's name), 1 "Documents", 2 "Videos", 3 "Music",
// 4 "Archives", 5 "Pictures", 6 "Others". A group's fileType: 1 documents, 2 music, 3 video,
// 4 archives, 5 pictures, 6 others.
//
// Tick states (selectNum): a leaf 0 or 1; a group 0 (none), 1 (all) or 2 (some). The ticked leaves
// are kept in the order ticked. Counts (leaves per category, category sizes, ticks) run along
// with every change, so that large results stay quick to change.
class DuplicateOutlineModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum Column { Checkbox, NameColumn, AllSelectNum, FileSize, ModifyDate, kColumnCount };
  static constexpr int kCheckImageRole = Qt::UserRole + 1;
  static constexpr int kSegmentCount = 7;

  explicit DuplicateOutlineModel(QObject* parent = nullptr);

  static QString columnIdentifier(int column);
  // The category of a group by its extension (compared in lower case); 6 when no list holds it.
  static int fileTypeForExtension(const QString& extension);
  static int segmentForFileType(int fileType);

  // A search's result split into its categories. Made from plain data only, so that it can be
  // made on the search's thread and handed over whole.
  struct Categories {
    std::array<std::shared_ptr<SimpleTreeNode>, kSegmentCount> roots{};
    std::array<uint64_t, kSegmentCount> sizes{};
    std::array<int, kSegmentCount> leafCounts{};
  };
  static Categories splitIntoCategories(const std::shared_ptr<SimpleTreeNode>& root);

  // Takes a search's result (nullptr: none) and splits it into categories; shows the segment
  // shown before.
  void setResult(const std::shared_ptr<SimpleTreeNode>& root, const QString& searchPath);
  // Takes a result already split.
  void setResult(Categories categories, const QString& searchPath);
  // The searched folder's real path, as the leaves' names begin with it: a copy is shown by its
  // path inside it (empty: whole paths).
  void setShownRoot(const QString& root);
  QString shownName(const SimpleNodeData& d) const;
  // The icon of a row whose payload carries none, asked when the row is shown (GUI thread).
  using IconProvider = std::function<QIcon(const SimpleNodeData&)>;
  void setIconProvider(IconProvider provider) { iconProvider_ = std::move(provider); }
  // Detaches every tree and shows nothing.
  void resetOulineView();
  void loadValueForSegment(int index);
  int remberWitchSelect() const { return remberWitchSelect_; }
  QString categoryTitle(int segment) const;
  std::shared_ptr<SimpleTreeNode> categoryRoot(int segment) const;
  std::shared_ptr<SimpleTreeNode> treeData() const { return treeData_; }
  std::shared_ptr<SimpleTreeNode> allTreeNode() const { return roots_[0]; }
  uint64_t categorySize(int segment) const;
  int leafCount(int segment) const { return leafCounts_[size_t(segment)]; }
  bool hasGroups() const { return treeData_ && treeData_->numberOfChildren() > 0; }

  // Clicks in the check-box column.
  enum class Tick { Done, NeedsConfirmation, Refused };
  Tick clickCheckbox(const TreeNodePtr& node);
  // The user confirmed ticking the last unticked copy of a group.
  void confirmDeleteAll(const TreeNodePtr& leaf);
  // The header box: on ticks all but the last leaf of every group shown, off unticks all.
  void setAllSelectOrNoSelect(bool on);
  // 0 no group shown has a tick, 1 every group shown is fully ticked, 2 otherwise.
  int headerState() const;
  static QString checkImageForState(int state);
  bool isCanClick() const { return isCanClick_; }
  void setCanClick(bool can) { isCanClick_ = can; }
  // Unticks every leaf of the groups shown.
  void updateCheckBox();

  QList<TreeNodePtr> allSelectNumArr() const;
  int tickedCount() const { return int(ticked_.size()); }
  bool isTicked(const TreeNode* leaf) const { return tickOrder_.contains(leaf); }

  // Sorting by a column's header; the indicator image a column shows ("" for none).
  void sortByColumnClick(int column);
  QString indicatorFor(int column) const;
  bool sortDescending() const { return sortDescending_; }

  // The summary line: "%@, %@." of "%lu files in %@" and "selected %d %@ in All".
  QString showSelectCountWithFileCount(unsigned long count, const QString& title);
  QString setSelectCount();
  QString summaryText() const { return summary_; }
  QString summaryToolTip() const { return summaryFirst_; }
  // The summary for the shown root: its leaf count and its title.
  QString showSummaryForShownRoot();

  // A removed leaf leaves its group; a group left without copies to choose from leaves the list.
  void refreshOutlineView(const TreeNodePtr& leaf);
  // The same for many leaves, taken in the order given; the rows that go are removed a contiguous
  // range at a time, so that the outline lays itself out once per range rather than once per row.
  void refreshOutlineView(const QList<TreeNodePtr>& leaves);

  // QAbstractItemModel
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

  TreeNodePtr nodeFor(const QModelIndex& index) const;
  QModelIndex indexFor(const TreeNodePtr& node, int column = 0) const;

 Q_SIGNALS:
  void ticksChanged();

 private:
  static SimpleNodeData* dataOf(const TreeNode* n) { return n ? dynamic_cast<SimpleNodeData*>(n->nodeData()) : nullptr; }
  void tick(const TreeNodePtr& leaf);
  void untick(const TreeNodePtr& leaf);
  int tickedLeaves(const TreeNode* group) const;
  void setGroupState(const TreeNodePtr& group, int state);
  void refreshGroupText(const TreeNodePtr& group);
  int groupRow(const TreeNode* group) const;
  void forgetRows() const;
  void recordRows() const;
  void emitGroupChanged(const TreeNodePtr& group);
  void emitAllChanged();
  void dropGroupCounts(const TreeNodePtr& group, const QList<TreeNodePtr>& gone);
  void removeLeafRows(const TreeNodePtr& group, const QList<TreeNodePtr>& gone, int shownRow);

  std::array<std::shared_ptr<SimpleTreeNode>, kSegmentCount> roots_{};
  std::array<uint64_t, kSegmentCount> sizes_{};
  std::array<int, kSegmentCount> leafCounts_{};
  std::shared_ptr<SimpleTreeNode> treeData_;
  QString searchPath_;
  QString shownRoot_;
  int remberWitchSelect_ = 0;
  bool isCanClick_ = true;
  // Ticked leaves by the order ticked.
  std::map<uint64_t, TreeNodePtr> ticked_;
  QHash<const TreeNode*, uint64_t> tickOrder_;
  uint64_t nextTick_ = 0;
  // The row of every group shown, made again in one pass when asked after the list changed.
  // While a removal takes ranges away (from the bottom up), a row is the one recorded less the
  // rows removed above it: the removed ranges, last taken first, with their running totals.
  mutable QHash<const TreeNode*, int> rowOf_;
  mutable bool rowsKnown_ = false;
  struct RemovedRange {
    int first;
    int last;
    int totalSoFar;
  };
  mutable std::vector<RemovedRange> removedRanges_;
  // The groups whose copies a view has asked for (an expanded group's, as a view lays it out). A
  // view looks up the copies of a collapsed group in vain, row by row of all it shows, so changes
  // are announced for these copies only; a group expanded later reads its copies afresh.
  mutable QSet<const TreeNode*> childrenAsked_;
  bool copiesAsked(const TreeNode* group) const { return childrenAsked_.contains(group); }
  void emitCopiesChanged(int row, const TreeNode* group);
  int lastColumn_ = -1;
  bool sortDescending_ = false;
  QString summary_;
  QString summaryFirst_;
  IconProvider iconProvider_;
};
