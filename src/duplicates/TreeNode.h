#pragma once
#include "TreeNodeData.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class TreeNode;
using TreeNodePtr = std::shared_ptr<TreeNode>;

// A node of a result tree: owns its payload and its children; the link to the parent is weak.
// A node can be the child of more than one parent (the screens share group nodes between their
// category trees); its parent link names the one it was added to last. Nodes live in shared_ptrs
// (treeNodeWithData), so a parent that goes away leaves no dangling link.
class TreeNode : public std::enable_shared_from_this<TreeNode> {
 public:
  static TreeNodePtr treeNodeWithData(std::unique_ptr<TreeNodeData> data);
  TreeNode(std::unique_ptr<TreeNodeData> data, const TreeNodePtr& parent, const QList<TreeNodePtr>& children);
  virtual ~TreeNode();

  TreeNodeData* nodeData() const { return nodeData_.get(); }
  void setNodeData(std::unique_ptr<TreeNodeData> data) { nodeData_ = std::move(data); }
  TreeNodePtr nodeParent() const { return nodeParent_.lock(); }
  void setNodeParent(const TreeNodePtr& parent) { nodeParent_ = parent; }

  void insertChild(const TreeNodePtr& child, int index);
  void removeChild(const TreeNodePtr& child);
  void _removeChildrenIdenticalTo(const QList<TreeNodePtr>& children);
  // Removes `count` children from `index` on, in one step; their parent links are cleared.
  void removeChildrenAt(int index, int count);
  // Removes every child in `which` in one pass over the children; their parent links are cleared.
  void removeChildrenIn(const QSet<const TreeNode*>& which);
  void removeFromParent();

  int indexOfChild(const TreeNodePtr& child) const;
  int indexOfChildIdenticalTo(const TreeNodePtr& child) const;
  int numberOfChildren() const { return int(nodeChildren_.size()); }
  QList<TreeNodePtr> children() const { return nodeChildren_; }
  TreeNodePtr firstChild() const;
  TreeNodePtr lastChild() const;
  TreeNodePtr childAtIndex(int index) const;

  bool isDescendantOfNode(const TreeNode* node) const;
  bool isDescendantOfNodeInArray(const QList<TreeNodePtr>& nodes) const;
  // The roots of the given nodes, each once, leaving out roots below one already taken.
  static QList<TreeNodePtr> minimumNodeCoverFromNodesInArray(const QList<TreeNodePtr>& nodes);

  void acendingSortName();
  void acendingSortSize();
  void acendingSortDate();
  void decendingSortName();
  void decendingSortSize();
  void decendingSortDate();

  int compareName(const TreeNode& other) const;
  int compareSize(const TreeNode& other) const;
  int compareDate(const TreeNode& other) const;
  int compareNameR(const TreeNode& other) const;
  int compareSizeR(const TreeNode& other) const;
  int compareDateR(const TreeNode& other) const;

  QString description() const;

 private:
  using Compare = int (TreeNodeData::*)(const TreeNodeData&) const;
  using SortOp = void (TreeNode::*)();
  void sortBy(Compare compare, SortOp recurse);

  std::weak_ptr<TreeNode> nodeParent_;
  std::unique_ptr<TreeNodeData> nodeData_;
  QList<TreeNodePtr> nodeChildren_;
};
