/*
 * A Qt item model that shows the duplicate result as a two-level outline: group rows at the top,
 * their copies as children, with each index's internal pointer a TreeNode. The result is split
 * into seven roots that share group nodes: segment 0 is everything and 1–6 are categories, and
 * treeData_ is the one shown. Ticks live in ticked_ (by tick order) and tickOrder_ (by leaf), and
 * a group's selectNum is 0 for none, 1 for all and 2 for some. refreshOutlineView removes copies:
 * it updates counts first, then rows, and finds current rows through a cached row map plus
 * removedRanges_ while removals are under way.
 */
#include "DuplicateOutlineModel.h"

#include "CommUti.h"
#include "Images.h"

#include <QFileInfo>
#include <algorithm>
#include <QLocale>
#include <QSize>

namespace {

const QStringList kDocuments = {"doc", "docx", "xls", "xlsx", "mpp", "ppt", "pptx", "txt", "rtf", "pdf", "odt",
                                "ott", "ods", "odg", "odf", "odb", "odp", "htm", "html", "xml", "pages", "key"};
const QStringList kMusic = {"wav", "aiff", "au", "mp3", "midi", "wma", "acc", "ape", "ra", "aac"};
const QStringList kVideo = {"avi", "rmvb", "rm", "3gp", "3g2", "flv", "mpeg", "mpg", "qt",
                            "qtm", "qtx", "mov", "mpe", "mp4", "m4v", "mkv", "wmv", "ogg"};
const QStringList kArchives = {"zip", "rar", "tar", "tar.gz", "tar.bz2"};
const QStringList kPictures = {"bmp", "jpg", "png", "ico", "gif", "tiff", "jpeg", "tga", "exif",
                               "fpx", "svg", "psd", "cdr", "pcd", "dxf", "ufo", "eps"};

// Segment by fileType and the reverse.
constexpr int kSegmentOfType[7] = {0, 1, 3, 2, 4, 5, 6};
constexpr int kTypeOfSegment[7] = {0, 1, 3, 2, 4, 5, 6};

QString countText(int ticked, int total) { return QStringLiteral("%1/%2").arg(ticked).arg(total); }

}  // namespace

DuplicateOutlineModel::DuplicateOutlineModel(QObject* parent) : QAbstractItemModel(parent) {
  // The set of parents whose children the view asked for is cleared on each reset, as its nodes
  // may be gone.
  connect(this, &QAbstractItemModel::modelReset, this, [this] { childrenAsked_.clear(); });
}

QString DuplicateOutlineModel::columnIdentifier(int column) {
  static const char* const ids[kColumnCount] = {"Checkbox", "NameColumn", "allSelectNum", "FileSize", "ModifyDate"};
  return column >= 0 && column < kColumnCount ? QString::fromLatin1(ids[column]) : QString();
}

int DuplicateOutlineModel::fileTypeForExtension(const QString& extension) {
  const QString e = extension.toLower();
  const QStringList* lists[5] = {&kDocuments, &kMusic, &kVideo, &kArchives, &kPictures};
  for (int i = 0; i < 5; ++i)
    if (lists[i]->contains(e)) return i + 1;
  return 6;
}

int DuplicateOutlineModel::segmentForFileType(int fileType) {
  // Music (type 2) shows in segment 3, "Music", and video (type 3) in segment 2, "Videos"; other
  // types keep their number, and anything out of range goes to 0.
  return fileType >= 1 && fileType <= 6 ? kSegmentOfType[fileType] : 0;
}

QString DuplicateOutlineModel::categoryTitle(int segment) const {
  switch (segment) {
    case 1: return QStringLiteral("Documents");
    case 2: return QStringLiteral("Videos");
    case 3: return QStringLiteral("Music");
    case 4: return QStringLiteral("Archives");
    case 5: return QStringLiteral("Pictures");
    case 6: return QStringLiteral("Others");
    // Segment 0 is titled with the searched folder's last name; for "/" that name is empty, so the
    // whole path is used.
    default: return QFileInfo(searchPath_).fileName().isEmpty() ? searchPath_ : QFileInfo(searchPath_).fileName();
  }
}

std::shared_ptr<SimpleTreeNode> DuplicateOutlineModel::categoryRoot(int segment) const {
  return segment >= 0 && segment < kSegmentCount ? roots_[size_t(segment)] : nullptr;
}

uint64_t DuplicateOutlineModel::categorySize(int segment) const {
  if (segment == 0) {
    uint64_t sum = 0;
    // The total is summed from the six categories, since the split never adds to sizes_[0].
    for (int s = 1; s < kSegmentCount; ++s) sum += sizes_[size_t(s)];
    return sum;
  }
  return segment > 0 && segment < kSegmentCount ? sizes_[size_t(segment)] : 0;
}

void DuplicateOutlineModel::setResult(const std::shared_ptr<SimpleTreeNode>& root, const QString& searchPath) {
  setResult(splitIntoCategories(root), searchPath);
}

void DuplicateOutlineModel::setResult(Categories categories, const QString& searchPath) {
  // The old roots are emptied first, so a null result leaves the model empty.
  resetOulineView();
  beginResetModel();
  searchPath_ = searchPath;
  // New rows come in the engine's order: no column shows a sort.
  lastColumn_ = -1;
  sortDescending_ = false;
  if (categories.roots[0]) {
    roots_ = std::move(categories.roots);
    sizes_ = categories.sizes;
    leafCounts_ = categories.leafCounts;
  }
  // The segment chosen before is shown again, so a category choice survives a new result.
  treeData_ = roots_[size_t(remberWitchSelect_)];
  forgetRows();
  endResetModel();
}

DuplicateOutlineModel::Categories DuplicateOutlineModel::splitIntoCategories(const std::shared_ptr<SimpleTreeNode>& root) {
  Categories c;
  if (!root) return c;
  // Segment 0 is the result root itself; each category gets a new, empty "Root".
  c.roots[0] = root;
  for (int s = 1; s < kSegmentCount; ++s)
    c.roots[size_t(s)] = SimpleTreeNode::treeNodeWithData(SimpleNodeData::groupDataWithName(QStringLiteral("Root")));
  // Most groups share a few extensions: each is looked up in the lists once.
  QHash<QString, int> typeOf;
  for (const TreeNodePtr& group : root->children()) {
    SimpleNodeData* d = dataOf(group.get());
    if (!d) continue;
    // A bundle group ("APP") and anything without a listed extension go to Others.
    auto known = typeOf.constFind(d->extendName());
    if (known == typeOf.constEnd())
      known = typeOf.insert(d->extendName(), d->extendName().compare(QLatin1String("APP"), Qt::CaseSensitive) == 0
                                                 ? 6
                                                 : fileTypeForExtension(d->extendName()));
    const int type = known.value();
    // Mark true means the group is still listed; refreshOutlineView clears it when the group
    // leaves.
    d->setMark(true);
    d->setFileType(type);
    const int seg = segmentForFileType(type);
    c.sizes[size_t(seg)] += d->fileSize();
    // Copies are counted both in their own segment and in the total at index 0.
    c.leafCounts[size_t(seg)] += group->numberOfChildren();
    c.leafCounts[0] += group->numberOfChildren();
    auto& cat = c.roots[size_t(seg)];
    cat->insertChild(group, cat->numberOfChildren());
    // The group stays a child of the result root too; its parent link names that root.
    group->setNodeParent(root);
  }
  return c;
}

void DuplicateOutlineModel::resetOulineView() {
  beginResetModel();
  for (auto& r : roots_) {
    // Children are detached from every root, because group nodes are shared between roots.
    if (r) r->_removeChildrenIdenticalTo(r->children());
    r.reset();
  }
  sizes_.fill(0);
  leafCounts_.fill(0);
  ticked_.clear();
  tickOrder_.clear();
  treeData_.reset();
  forgetRows();
  endResetModel();
}

void DuplicateOutlineModel::loadValueForSegment(int index) {
  if (index < 0 || index >= kSegmentCount) return;
  beginResetModel();
  remberWitchSelect_ = index;
  // Without a result only the choice is kept, and setResult applies it later.
  if (roots_[0]) treeData_ = roots_[size_t(index)];
  forgetRows();
  endResetModel();
}

int DuplicateOutlineModel::tickedLeaves(const TreeNode* group) const {
  int n = 0;
  for (const TreeNodePtr& leaf : group->children())
    if (tickOrder_.contains(leaf.get())) ++n;
  return n;
}

void DuplicateOutlineModel::tick(const TreeNodePtr& leaf) {
  // selectNum is set even when the leaf is already ticked, but a repeated tick keeps its first
  // order number.
  dataOf(leaf.get())->setSelectNum(1);
  if (tickOrder_.contains(leaf.get())) return;
  // nextTick_ only grows, so ticked_ iterates in the order leaves were ticked.
  const uint64_t order = nextTick_++;
  ticked_.emplace(order, leaf);
  tickOrder_.insert(leaf.get(), order);
}

void DuplicateOutlineModel::untick(const TreeNodePtr& leaf) {
  dataOf(leaf.get())->setSelectNum(0);
  auto it = tickOrder_.find(leaf.get());
  if (it == tickOrder_.end()) return;
  // Both maps are kept in step: the order entry first, then the leaf entry.
  ticked_.erase(it.value());
  tickOrder_.erase(it);
}

void DuplicateOutlineModel::setGroupState(const TreeNodePtr& group, int state) {
  dataOf(group.get())->setSelectNum(state);
  refreshGroupText(group);
}

void DuplicateOutlineModel::refreshGroupText(const TreeNodePtr& group) {
  dataOf(group.get())->setShowSelectNumStr(countText(tickedLeaves(group.get()), group->numberOfChildren()));
}

QList<TreeNodePtr> DuplicateOutlineModel::allSelectNumArr() const {
  QList<TreeNodePtr> out;
  out.reserve(qsizetype(ticked_.size()));
  for (const auto& [order, leaf] : ticked_) out.append(leaf);
  return out;
}

DuplicateOutlineModel::Tick DuplicateOutlineModel::clickCheckbox(const TreeNodePtr& node) {
  SimpleNodeData* d = dataOf(node.get());
  if (!d || !isCanClick_) return Tick::Refused;
  if (d->isLeaf()) {
    const TreeNodePtr group = node->nodeParent();
    if (!group) return Tick::Refused;
    if (d->selectNum() == 1) {
      untick(node);
      // Unticking a copy leaves the group at 0 when no ticks remain, otherwise at 2.
      setGroupState(group, tickedLeaves(group.get()) == 0 ? 0 : 2);
    } else {
      const int total = group->numberOfChildren();
      // Ticking the last unticked copy would select them all: in a group of 3 with 2 ticked
      // nothing changes and NeedsConfirmation is returned, and a yes then goes through
      // confirmDeleteAll.
      if (tickedLeaves(group.get()) >= total - 1) return Tick::NeedsConfirmation;
      tick(node);
      setGroupState(group, 2);
    }
    emitGroupChanged(group);
  } else {
    const QList<TreeNodePtr> leaves = node->children();
    // A group with any tick is cleared entirely; an unticked group gets every copy but the last,
    // so one copy stays, and a single-copy group ends at 0.
    if (d->selectNum() == 1 || d->selectNum() == 2) {
      for (const TreeNodePtr& leaf : leaves) untick(leaf);
      setGroupState(node, 0);
    } else {
      for (int i = 0; i < leaves.size(); ++i) {
        if (i + 1 < leaves.size()) tick(leaves[i]);
        else untick(leaves[i]);
      }
      setGroupState(node, leaves.size() > 1 ? 2 : 0);
    }
    emitGroupChanged(node);
  }
  Q_EMIT ticksChanged();
  return Tick::Done;
}

void DuplicateOutlineModel::confirmDeleteAll(const TreeNodePtr& leaf) {
  SimpleNodeData* d = dataOf(leaf.get());
  const TreeNodePtr group = leaf ? leaf->nodeParent() : nullptr;
  if (!d || !d->isLeaf() || !group || !isCanClick_) return;
  tick(leaf);
  // State 1 marks every copy of the group as ticked.
  setGroupState(group, 1);
  emitGroupChanged(group);
  Q_EMIT ticksChanged();
}

void DuplicateOutlineModel::setAllSelectOrNoSelect(bool on) {
  if (!isCanClick_ || !hasGroups()) return;
  for (const TreeNodePtr& group : treeData_->children()) {
    const QList<TreeNodePtr> leaves = group->children();
    if (on) {
      // Every copy but the last in each group is ticked.
      for (int i = 0; i + 1 < leaves.size(); ++i) tick(leaves[i]);
      setGroupState(group, 2);
    } else {
      for (const TreeNodePtr& leaf : leaves) untick(leaf);
      setGroupState(group, 0);
    }
  }
  emitAllChanged();
  Q_EMIT ticksChanged();
}

int DuplicateOutlineModel::headerState() const {
  if (!treeData_) return 0;
  bool anyTick = false;
  bool allFull = true;
  for (const TreeNodePtr& group : treeData_->children()) {
    // The header shows 0 when nothing is ticked, 1 when every group is fully ticked, and 2
    // otherwise.
    const int s = dataOf(group.get())->selectNum();
    if (s != 0) anyTick = true;
    if (s != 1) allFull = false;
  }
  if (!anyTick) return 0;
  return allFull ? 1 : 2;
}

QString DuplicateOutlineModel::checkImageForState(int state) {
  switch (state) {
    case 1: return QStringLiteral("checkbox_yes");
    case 2: return QStringLiteral("checkbox_election");
    default: return QStringLiteral("checkbox_no");
  }
}

// Clears every tick in the shown groups.
void DuplicateOutlineModel::updateCheckBox() {
  if (!treeData_) return;
  for (const TreeNodePtr& group : treeData_->children()) {
    for (const TreeNodePtr& leaf : group->children()) untick(leaf);
    setGroupState(group, 0);
  }
  emitAllChanged();
  Q_EMIT ticksChanged();
}

void DuplicateOutlineModel::sortByColumnClick(int column) {
  // Clicking the same column again flips the direction; a new column starts ascending.
  if (column == lastColumn_) {
    sortDescending_ = !sortDescending_;
  } else {
    sortDescending_ = false;
    lastColumn_ = column;
  }
  if (!treeData_) return;
  void (TreeNode::*op)() = nullptr;
  switch (column) {
    case NameColumn: op = sortDescending_ ? &TreeNode::decendingSortName : &TreeNode::acendingSortName; break;
    case ModifyDate: op = sortDescending_ ? &TreeNode::decendingSortDate : &TreeNode::acendingSortDate; break;
    case FileSize: op = sortDescending_ ? &TreeNode::decendingSortSize : &TreeNode::acendingSortSize; break;
    default: break;
  }
  // The header is repainted even for columns that do not sort, so the indicator on the previous
  // column clears.
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  if (!op) return;
  Q_EMIT layoutAboutToBeChanged();
  (treeData_.get()->*op)();
  // The sort reorders the children, so the cached rows are dropped before the persistent indexes
  // are rebuilt.
  forgetRows();
  const QModelIndexList old = persistentIndexList();
  QModelIndexList now;
  for (const QModelIndex& i : old) {
    TreeNode* n = static_cast<TreeNode*>(i.internalPointer());
    // Each persistent index is rebuilt at its node's new row, with the same column.
    now.append(n ? indexFor(n->shared_from_this(), i.column()) : QModelIndex());
  }
  changePersistentIndexList(old, now);
  Q_EMIT layoutChanged();
}

QString DuplicateOutlineModel::indicatorFor(int column) const {
  if (column != lastColumn_ || (column != NameColumn && column != ModifyDate)) return {};
  return sortDescending_ ? QStringLiteral("ic_ascend") : QStringLiteral("ic_deascend");
}

QString DuplicateOutlineModel::showSelectCountWithFileCount(unsigned long count, const QString& title) {
  summaryFirst_ = QStringLiteral("%1 files in %2").arg(count).arg(title);
  const QString second = QStringLiteral("selected %1 %2 in All")
                             .arg(tickedCount())
                             .arg(count != 0 ? QStringLiteral("files") : QStringLiteral("file"));
  // summaryFirst_ is kept so that setSelectCount can rebuild the line with a new tick count.
  summary_ = QStringLiteral("%1, %2.").arg(summaryFirst_, second);
  return summary_;
}

QString DuplicateOutlineModel::setSelectCount() {
  // Rebuilt from its first part rather than cut at the first comma, which a folder name may hold.
  const QString second = QStringLiteral("selected %1 %2 in All")
                             .arg(tickedCount())
                             .arg(tickedCount() != 0 ? QStringLiteral("files") : QStringLiteral("file"));
  summary_ = QStringLiteral("%1, %2.").arg(summaryFirst_, second);
  return summary_;
}

QString DuplicateOutlineModel::showSummaryForShownRoot() {
  // Counts and title come from the segment shown.
  return showSelectCountWithFileCount(static_cast<unsigned long>(leafCount(remberWitchSelect_)),
                                      categoryTitle(remberWitchSelect_));
}

void DuplicateOutlineModel::refreshOutlineView(const TreeNodePtr& leaf) { refreshOutlineView(QList<TreeNodePtr>{leaf}); }

void DuplicateOutlineModel::refreshOutlineView(const QList<TreeNodePtr>& leaves) {
  // First the counts and ticks, leaf by leaf as if each went alone; the tree itself and the rows
  // shown change afterwards, a group or a range of groups at a time.
  struct Change {
    TreeNodePtr group;
    QList<TreeNodePtr> gone;
    bool drop = false;
  };
  std::vector<Change> changes;
  QHash<const TreeNode*, size_t> changeOf;
  for (const TreeNodePtr& leaf : leaves) {
    SimpleNodeData* ld = dataOf(leaf.get());
    const TreeNodePtr group = leaf ? leaf->nodeParent() : nullptr;
    SimpleNodeData* gd = dataOf(group.get());
    // A group that already left the list (its last copy went with it) has nothing more to update.
    if (!ld || !gd || !gd->Mark()) continue;
    auto at = changeOf.constFind(group.get());
    if (at == changeOf.constEnd()) {
      // One Change per group, in the order groups are first met.
      at = changeOf.insert(group.get(), changes.size());
      changes.push_back({group, {}, false});
    }
    Change& change = changes[at.value()];
    // A leaf listed twice, or no longer a child, is skipped so that the counts do not drop twice.
    if (change.gone.contains(leaf) || group->indexOfChildIdenticalTo(leaf) < 0) continue;
    const int seg = segmentForFileType(gd->fileType());
    const uint64_t size = ld->fileSize();
    // Subtractions stop at zero rather than wrapping the unsigned size.
    gd->setFileSize(gd->fileSize() >= size ? gd->fileSize() - size : 0);
    if (seg > 0) sizes_[size_t(seg)] = sizes_[size_t(seg)] >= size ? sizes_[size_t(seg)] - size : 0;
    leafCounts_[0] = std::max(0, leafCounts_[0] - 1);
    if (seg > 0) leafCounts_[size_t(seg)] = std::max(0, leafCounts_[size_t(seg)] - 1);
    untick(leaf);
    change.gone.append(leaf);

    const int remaining = group->numberOfChildren() - int(change.gone.size());
    // A group goes when no copies remain, or when it is partly ticked with one copy left: a
    // state-2 group of 3 that loses 2 is dropped.
    if (remaining == 0 || (gd->selectNum() == 2 && remaining == 1)) {
      dropGroupCounts(group, change.gone);
      change.drop = true;
    } else if (gd->selectNum() == 2) {
      // A partly ticked group falls to 0 once no tick remains.
      gd->setSelectNum(tickedLeaves(group.get()) > 0 ? 2 : 0);
    }
  }

  // Groups that stay lose their removed rows (rows shown before any group goes, so still valid).
  QSet<const TreeNode*> dropped;
  for (const Change& change : changes) {
    if (change.drop) {
      dropped.insert(change.group.get());
      continue;
    }
    // The row is read before any group leaves, so it still matches the view.
    const int row = groupRow(change.group.get());
    // With a row the leaf removals are announced under that group; with -1 they happen silently.
    removeLeafRows(change.group, change.gone, row);
    refreshGroupText(change.group);
    if (row >= 0) emitGroupChanged(change.group);
  }
  if (dropped.isEmpty()) return;

  // Groups that go leave the list shown a contiguous range at a time, from the bottom up so that
  // the rows still to be removed keep their numbers; their removed leaves leave them meanwhile.
  QList<int> rows;
  for (const TreeNode* group : dropped) {
    const int r = groupRow(group);
    if (r >= 0) rows.append(r);
  }
  // Rows are handled in sorted runs from the bottom: rows 2, 3 and 7 are removed as 7, then 2–3.
  std::sort(rows.begin(), rows.end());
  QSet<const TreeNode*> detached;
  auto detachGone = [&](const TreeNode* group) {
    const Change& change = changes[changeOf.value(group)];
    removeLeafRows(change.group, change.gone, -1);
    detached.insert(group);
  };
  for (qsizetype end = rows.size(); end > 0;) {
    qsizetype begin = end - 1;
    while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
    const int first = rows[begin];
    const int last = rows[end - 1];
    beginRemoveRows(QModelIndex(), first, last);
    const QList<TreeNodePtr>& kids = treeData_->children();
    // The groups' gone leaves are removed inside the window for the groups' own removal, so no
    // separate row removal is announced for them.
    for (int r = first; r <= last; ++r) detachGone(kids[r].get());
    treeData_->removeChildrenAt(first, last - first + 1);
    // Each range carries a running total, so groupRow can shift rows without rebuilding the map:
    // the example gives {7,7,1} and then {2,3,3}.
    removedRanges_.push_back(
        {first, last, (removedRanges_.empty() ? 0 : removedRanges_.back().totalSoFar) + last - first + 1});
    endRemoveRows();
    end = begin;
  }
  // The cached rows are dropped once every range is gone, as they no longer match.
  forgetRows();
  // Groups not shown leave without rows to announce.
  for (const Change& change : changes)
    if (change.drop && !detached.contains(change.group.get())) detachGone(change.group.get());
  // Each group also sits in the whole result and in its category.
  std::array<bool, kSegmentCount> holds{};
  // Segment 0 holds every group.
  holds[0] = true;
  for (const Change& change : changes)
    if (change.drop) holds[size_t(segmentForFileType(dataOf(change.group.get())->fileType()))] = true;
  for (int seg = 0; seg < kSegmentCount; ++seg) {
    const auto& r = roots_[size_t(seg)];
    // The shown root lost its groups through removeChildrenAt above; the other roots that hold
    // them remove them as a set.
    if (holds[size_t(seg)] && r && r != treeData_) r->removeChildrenIn(dropped);
  }
}

void DuplicateOutlineModel::dropGroupCounts(const TreeNodePtr& group, const QList<TreeNodePtr>& gone) {
  SimpleNodeData* gd = dataOf(group.get());
  // Mark false keeps later leaves of this group from being counted again.
  gd->setMark(false);
  const int seg = segmentForFileType(gd->fileType());
  for (const TreeNodePtr& leaf : group->children()) {
    // Gone leaves were counted in the first phase; only the copies that remain are counted here.
    if (gone.contains(leaf)) continue;
    untick(leaf);
    leafCounts_[0] = std::max(0, leafCounts_[0] - 1);
    if (seg > 0) leafCounts_[size_t(seg)] = std::max(0, leafCounts_[size_t(seg)] - 1);
  }
  // The group's size has already lost its gone copies, so only what remained is taken from the
  // segment.
  if (seg > 0) sizes_[size_t(seg)] = sizes_[size_t(seg)] >= gd->fileSize() ? sizes_[size_t(seg)] - gd->fileSize() : 0;
}

void DuplicateOutlineModel::removeLeafRows(const TreeNodePtr& group, const QList<TreeNodePtr>& gone, int shownRow) {
  QList<int> rows;
  for (const TreeNodePtr& leaf : gone) {
    // Leaves no longer in the group are ignored.
    const int r = group->indexOfChildIdenticalTo(leaf);
    if (r >= 0) rows.append(r);
  }
  std::sort(rows.begin(), rows.end());
  // Removed in consecutive runs from the bottom, so the rows still to go keep their numbers.
  for (qsizetype end = rows.size(); end > 0;) {
    qsizetype begin = end - 1;
    while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
    const int first = rows[begin];
    const int last = rows[end - 1];
    if (shownRow >= 0) beginRemoveRows(createIndex(shownRow, 0, group.get()), first, last);
    group->removeChildrenAt(first, last - first + 1);
    if (shownRow >= 0) endRemoveRows();
    end = begin;
  }
}

void DuplicateOutlineModel::forgetRows() const {
  rowsKnown_ = false;
  rowOf_.clear();
  removedRanges_.clear();
}

// Maps each shown group to its row at the time of the snapshot; groupRow fills it lazily.
void DuplicateOutlineModel::recordRows() const {
  forgetRows();
  if (!treeData_) return;
  const QList<TreeNodePtr>& kids = treeData_->children();
  rowOf_.reserve(kids.size());
  for (int r = 0; r < int(kids.size()); ++r) rowOf_.insert(kids[r].get(), r);
  rowsKnown_ = true;
}

int DuplicateOutlineModel::groupRow(const TreeNode* group) const {
  if (!treeData_ || !group) return -1;
  if (!rowsKnown_) recordRows();
  const auto it = rowOf_.constFind(group);
  if (it == rowOf_.constEnd()) return -1;
  const int recorded = it.value();
  // The ranges run from the bottom up: those above the row are the ones after the last range
  // that starts at or below it.
  const auto below = std::partition_point(removedRanges_.begin(), removedRanges_.end(),
                                          [recorded](const RemovedRange& g) { return g.first > recorded; });
  // A recorded row inside a removed range belongs to a group that has left, so -1 is returned.
  if (below != removedRanges_.end() && below->last >= recorded) return -1;
  const int removedBelow = below == removedRanges_.begin() ? 0 : std::prev(below)->totalSoFar;
  const int removedAbove = removedRanges_.empty() ? 0 : removedRanges_.back().totalSoFar - removedBelow;
  // With ranges {7,7,1} and {2,3,3}: recorded row 5 has 1 removed below it and 3 - 1 = 2 above, so
  // it is row 3; row 9 has all 3 above, so it is row 6; row 3 falls inside {2,3}, so it gives -1.
  return recorded - removedAbove;
}

void DuplicateOutlineModel::emitCopiesChanged(int row, const TreeNode* group) {
  const int n = group->numberOfChildren();
  // Nothing is announced when there are no copies or copiesAsked says the view never asked for
  // them.
  if (n == 0 || !copiesAsked(group)) return;
  const QModelIndex parent = createIndex(row, 0, group);
  Q_EMIT dataChanged(index(0, 0, parent), index(n - 1, kColumnCount - 1, parent));
}

void DuplicateOutlineModel::emitGroupChanged(const TreeNodePtr& group) {
  const int row = groupRow(group.get());
  if (row < 0) return;
  Q_EMIT dataChanged(createIndex(row, 0, group.get()), createIndex(row, kColumnCount - 1, group.get()));
  emitCopiesChanged(row, group.get());
}

void DuplicateOutlineModel::emitAllChanged() {
  // The top rows, then the copies of each group: a view repaints what lies between the first and
  // the last row of a change, and the copies of the last group lie below both.
  const int rows = rowCount();
  if (rows == 0) return;
  // One change that covers every top row and column.
  Q_EMIT dataChanged(index(0, 0), index(rows - 1, kColumnCount - 1));
  const QList<TreeNodePtr>& groups = treeData_->children();
  for (int r = 0; r < rows; ++r) emitCopiesChanged(r, groups[r].get());
}

TreeNodePtr DuplicateOutlineModel::nodeFor(const QModelIndex& i) const {
  if (!i.isValid()) return nullptr;
  // The internal pointer is a node held by a shared_ptr, so shared_from_this returns an owning
  // pointer to it.
  return static_cast<TreeNode*>(i.internalPointer())->shared_from_this();
}

QModelIndex DuplicateOutlineModel::indexFor(const TreeNodePtr& node, int column) const {
  SimpleNodeData* d = dataOf(node.get());
  if (!d || !treeData_) return {};
  if (d->isGroup()) {
    const int row = groupRow(node.get());
    return row < 0 ? QModelIndex() : createIndex(row, column, node.get());
  }
  const TreeNodePtr group = node->nodeParent();
  if (!group || groupRow(group.get()) < 0) return {};
  const int row = group->indexOfChildIdenticalTo(node);
  return row < 0 ? QModelIndex() : createIndex(row, column, node.get());
}

QModelIndex DuplicateOutlineModel::index(int row, int column, const QModelIndex& parent) const {
  if (!treeData_ || column < 0 || column >= kColumnCount || row < 0) return {};
  // An invalid parent stands for the top level, the shown root.
  const TreeNode* p = parent.isValid() ? static_cast<TreeNode*>(parent.internalPointer()) : treeData_.get();
  if (!p || row >= p->numberOfChildren()) return {};
  // Noted in childrenAsked_, which is cleared on each reset.
  if (parent.isValid()) childrenAsked_.insert(p);
  return createIndex(row, column, p->childAtIndex(row).get());
}

QModelIndex DuplicateOutlineModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || !treeData_) return {};
  const TreeNode* n = static_cast<TreeNode*>(child.internalPointer());
  const SimpleNodeData* d = dataOf(n);
  // Groups are top-level rows, so they get no parent index.
  if (!d || d->isGroup()) return {};
  const TreeNodePtr group = n->nodeParent();
  const int row = groupRow(group.get());
  return row < 0 ? QModelIndex() : createIndex(row, 0, group.get());
}

int DuplicateOutlineModel::rowCount(const QModelIndex& parent) const {
  if (!treeData_) return 0;
  if (!parent.isValid()) return treeData_->numberOfChildren();
  // Only column 0 of a row has children.
  if (parent.column() != 0) return 0;
  // Asked for every row each time the outline lays itself out: a leaf has no children, so the
  // count answers without looking at the payload.
  return static_cast<const TreeNode*>(parent.internalPointer())->numberOfChildren();
}

bool DuplicateOutlineModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

int DuplicateOutlineModel::columnCount(const QModelIndex&) const { return kColumnCount; }

QVariant DuplicateOutlineModel::data(const QModelIndex& i, int role) const {
  if (!i.isValid()) return {};
  const TreeNode* n = static_cast<TreeNode*>(i.internalPointer());
  const SimpleNodeData* d = dataOf(n);
  if (!d) return {};
  if (role == Qt::ToolTipRole) return d->name();
  switch (i.column()) {
    case Checkbox:
      if (role == kCheckImageRole) {
        // A copy shows ticked only at 1; a group shows its none, all or some image.
        if (d->isLeaf()) return checkImageForState(d->selectNum() == 1 ? 1 : 0);
        return checkImageForState(d->selectNum());
      }
      break;
    case NameColumn:
      if (role == Qt::DisplayRole) return shownName(*d);
      if (role == Qt::EditRole) return d->name();
      if (role == Qt::DecorationRole) {
        // A stored icon comes first; the provider is asked only when there is none and a provider
        // is set.
        if (!d->iconRep().isNull() || !iconProvider_) return d->iconRep();
        return iconProvider_(*d);
      }
      break;
    case AllSelectNum:
      if (role == Qt::DisplayRole && d->isGroup()) return d->showSelectNumStr();
      break;
    case FileSize:
      if (role == Qt::DisplayRole) return CommUti::convertVolSpace(d->fileSize());
      break;
    case ModifyDate:
      if (role == Qt::DisplayRole && d->isLeaf() && d->ModificationDate().isValid())
        return QLocale().toString(d->ModificationDate().toLocalTime(), QLocale::ShortFormat);
      break;
    default: break;
  }
  return {};
}

void DuplicateOutlineModel::setShownRoot(const QString& root) {
  beginResetModel();
  shownRoot_ = root;
  // Reset so that every shown name is worked out again.
  endResetModel();
}

QString DuplicateOutlineModel::shownName(const SimpleNodeData& d) const {
  // A copy is shown by its path inside the searched folder; the tool tip keeps the whole path.
  const QString& name = d.name();
  // With root "/home/a", "/home/a/x/y.txt" shows as "x/y.txt", while "/home/ab/z" is kept whole
  // because the prefix must be followed by '/'.
  if (d.isLeaf() && !shownRoot_.isEmpty() && shownRoot_ != QLatin1String("/") && name.size() > shownRoot_.size() + 1 &&
      name.startsWith(shownRoot_) && name.at(shownRoot_.size()) == QLatin1Char('/'))
    return name.mid(shownRoot_.size() + 1);
  // Under the root "/" only the leading slash is removed.
  if (d.isLeaf() && shownRoot_ == QLatin1String("/") && name.startsWith(QLatin1Char('/'))) return name.mid(1);
  return name;
}

QVariant DuplicateOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case NameColumn: return QStringLiteral("Name");
      case AllSelectNum: return QStringLiteral("Selected");
      case FileSize: return QStringLiteral("Size");
      case ModifyDate: return QStringLiteral("Modified");
      default: return QString();
    }
  }
  if (role == Qt::DecorationRole) {
    const QString image = indicatorFor(section);
    // Only the sorted Name or Modified column gets an indicator icon.
    if (!image.isEmpty()) return Images::icon(image);
  }
  return {};
}

Qt::ItemFlags DuplicateOutlineModel::flags(const QModelIndex& i) const {
  if (!i.isValid()) return Qt::NoItemFlags;
  // Items are neither editable nor checkable through the model's flags; ticks go through
  // clickCheckbox.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
