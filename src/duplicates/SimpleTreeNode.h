#pragma once
#include "SimpleNodeData.h"
#include "TreeNode.h"

#include <QVariantMap>
#include <memory>

// The node class of the duplicate tree.
class SimpleTreeNode : public TreeNode {
 public:
  using TreeNode::TreeNode;
  static std::shared_ptr<SimpleTreeNode> treeNodeWithData(std::unique_ptr<SimpleNodeData> data);
  // A group named by "Group" whose "Entries" are subtrees (maps) or leaves (anything else, by text).
  static std::shared_ptr<SimpleTreeNode> treeFromDictionary(const QVariantMap& dictionary);

  SimpleNodeData* data() const { return dynamic_cast<SimpleNodeData*>(nodeData()); }
};
