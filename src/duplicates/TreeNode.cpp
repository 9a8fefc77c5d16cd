/*
 * Keeps a node's child list and its children's weak parent links in step, and sorts subtrees by
 * payload comparisons. insertChild points the child back at this node, and the removal methods
 * clear the parent links of the children they take out. Each sort method hands itself to sortBy as
 * the step to run on every child, so one call orders a whole subtree. Parent links come from
 * weak_from_this and shared_from_this, so a node must be held by a shared_ptr for them to work.
 */
#include "TreeNode.h"

#include <algorithm>

TreeNodePtr TreeNode::treeNodeWithData(std::unique_ptr<TreeNodeData> data) {
  return std::make_shared<TreeNode>(std::move(data), nullptr, QList<TreeNodePtr>());
}

TreeNode::TreeNode(std::unique_ptr<TreeNodeData> data, const TreeNodePtr& parent, const QList<TreeNodePtr>& children)
    : nodeParent_(parent), nodeData_(std::move(data)), nodeChildren_(children) {}

TreeNode::~TreeNode() = default;

void TreeNode::insertChild(const TreeNodePtr& child, int index) {
  if (!child) return;
  // Out-of-range indexes are clamped: -3 inserts first, and 10 with 4 children appends at 4.
  nodeChildren_.insert(std::clamp(index, 0, int(nodeChildren_.size())), child);
  // Overwrites any earlier link, so a node shared by two parents names the one that added it last.
  child->nodeParent_ = weak_from_this();
}

void TreeNode::removeChild(const TreeNodePtr& child) {
  const int i = indexOfChild(child);
  if (i < 0) return;
  // keep holds the child alive while its parent link is checked.
  TreeNodePtr keep = nodeChildren_.takeAt(i);
  // Cleared only when the link still names this node, so a child that another parent added later
  // keeps its link there.
  if (keep->nodeParent_.lock().get() == this) keep->nodeParent_.reset();
}

void TreeNode::_removeChildrenIdenticalTo(const QList<TreeNodePtr>& children) {
  for (const TreeNodePtr& c : children) {
    if (!c) continue;
    c->nodeParent_.reset();
    // removeAll drops every occurrence of the child in the list.
    nodeChildren_.removeAll(c);
  }
}

void TreeNode::removeChildrenAt(int index, int count) {
  if (index < 0 || count <= 0 || index >= nodeChildren_.size()) return;
  // A count past the end is cut short: index 3, count 10 and 5 children remove 2.
  count = std::min(count, int(nodeChildren_.size()) - index);
  for (int i = index; i < index + count; ++i) nodeChildren_[i]->nodeParent_.reset();
  nodeChildren_.remove(index, count);
}

void TreeNode::removeChildrenIn(const QSet<const TreeNode*>& which) {
  if (which.isEmpty()) return;
  // One pass over the list; null children are kept.
  nodeChildren_.removeIf([&which](const TreeNodePtr& c) {
    if (!c || !which.contains(c.get())) return false;
    c->nodeParent_.reset();
    return true;
  });
}

void TreeNode::removeFromParent() {
  // Does nothing when there is no parent or the parent is gone.
  if (TreeNodePtr parent = nodeParent()) parent->removeChild(shared_from_this());
}

// Both lookups compare shared_ptr identity, not payloads; -1 when the child is absent.
int TreeNode::indexOfChild(const TreeNodePtr& child) const { return int(nodeChildren_.indexOf(child)); }
int TreeNode::indexOfChildIdenticalTo(const TreeNodePtr& child) const { return int(nodeChildren_.indexOf(child)); }

TreeNodePtr TreeNode::firstChild() const { return nodeChildren_.isEmpty() ? nullptr : nodeChildren_.first(); }
TreeNodePtr TreeNode::lastChild() const { return nodeChildren_.isEmpty() ? nullptr : nodeChildren_.last(); }
TreeNodePtr TreeNode::childAtIndex(int index) const {
  // Any index outside 0..size-1 gives nullptr.
  return index >= 0 && index < nodeChildren_.size() ? nodeChildren_.at(index) : nullptr;
}

bool TreeNode::isDescendantOfNode(const TreeNode* node) const {
  // Bounded by the number of hops so that a cycle made by hand cannot loop forever.
  const TreeNode* n = this;
  // nodeParent returns a locked shared_ptr, and hold keeps the node that n points at alive while
  // the walk goes on.
  TreeNodePtr hold;
  for (int hops = 0; n && hops < 1 << 20; ++hops) {
    // The first check is against this node, so a node counts as its own descendant.
    if (n == node) return true;
    hold = n->nodeParent();
    n = hold.get();
  }
  return false;
}

bool TreeNode::isDescendantOfNodeInArray(const QList<TreeNodePtr>& nodes) const {
  return std::any_of(nodes.begin(), nodes.end(), [&](const TreeNodePtr& n) { return isDescendantOfNode(n.get()); });
}

// Each node is followed up to its root, and every node met on the way is taken out of the work
// list. For a leaf L and a group G under one root R, the cover is [R]. Null entries are skipped.
QList<TreeNodePtr> TreeNode::minimumNodeCoverFromNodesInArray(const QList<TreeNodePtr>& nodes) {
  QList<TreeNodePtr> cover;
  QList<TreeNodePtr> work = nodes;
  while (!work.isEmpty()) {
    TreeNodePtr n = work.takeFirst();
    if (!n) continue;
    while (TreeNodePtr p = n->nodeParent()) {
      work.removeAll(n);
      n = p;
    }
    work.removeAll(n);
    if (!cover.contains(n) && !n->isDescendantOfNodeInArray(cover)) cover.append(n);
  }
  return cover;
}

void TreeNode::sortBy(Compare compare, SortOp recurse) {
  // A payload pair counts as ordered only when both sides agree, which keeps the ordering strict
  // for payloads (like the base) that answer the same whichever way they are asked.
  std::stable_sort(nodeChildren_.begin(), nodeChildren_.end(), [compare](const TreeNodePtr& a, const TreeNodePtr& b) {
    const TreeNodeData* da = a->nodeData();
    const TreeNodeData* db = b->nodeData();
    // Nodes without a payload are never placed before another node.
    if (!da || !db) return false;
    // Names "x" and "y" answer -1 and 1, so "x" goes first; base payloads answer -1 both ways and
    // keep their order.
    return (da->*compare)(*db) < 0 && (db->*compare)(*da) > 0;
  });
  // Runs the same sort method on each child, so a group shared by several parents is sorted again
  // for each parent that is sorted.
  for (const TreeNodePtr& c : nodeChildren_) ((*c).*recurse)();
}

void TreeNode::acendingSortName() { sortBy(&TreeNodeData::compareName, &TreeNode::acendingSortName); }
void TreeNode::acendingSortSize() { sortBy(&TreeNodeData::compareSize, &TreeNode::acendingSortSize); }
void TreeNode::acendingSortDate() { sortBy(&TreeNodeData::compareDate, &TreeNode::acendingSortDate); }
void TreeNode::decendingSortName() { sortBy(&TreeNodeData::compareNameR, &TreeNode::decendingSortName); }
void TreeNode::decendingSortSize() { sortBy(&TreeNodeData::compareSizeR, &TreeNode::decendingSortSize); }
void TreeNode::decendingSortDate() { sortBy(&TreeNodeData::compareDateR, &TreeNode::decendingSortDate); }

namespace {
int compareWith(const TreeNode& a, const TreeNode& b, int (TreeNodeData::*compare)(const TreeNodeData&) const) {
  // A missing payload on either side compares equal.
  if (!a.nodeData() || !b.nodeData()) return 0;
  return (a.nodeData()->*compare)(*b.nodeData());
}
}  // namespace

int TreeNode::compareName(const TreeNode& other) const { return compareWith(*this, other, &TreeNodeData::compareName); }
int TreeNode::compareSize(const TreeNode& other) const { return compareWith(*this, other, &TreeNodeData::compareSize); }
int TreeNode::compareDate(const TreeNode& other) const { return compareWith(*this, other, &TreeNodeData::compareDate); }
int TreeNode::compareNameR(const TreeNode& other) const { return compareWith(*this, other, &TreeNodeData::compareNameR); }
int TreeNode::compareSizeR(const TreeNode& other) const { return compareWith(*this, other, &TreeNodeData::compareSizeR); }
int TreeNode::compareDateR(const TreeNode& other) const { return compareWith(*this, other, &TreeNodeData::compareDateR); }

QString TreeNode::description() const {
  // A payload described as "/a/b" gives "{/a/b}"; a node without a payload gives "{}".
  return QStringLiteral("{%1}").arg(nodeData_ ? nodeData_->description() : QString());
}
