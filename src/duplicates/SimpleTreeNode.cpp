/*
 * Creates duplicate-tree nodes from payloads, and whole group trees from nested maps.
 */
#include "SimpleTreeNode.h"

std::shared_ptr<SimpleTreeNode> SimpleTreeNode::treeNodeWithData(std::unique_ptr<SimpleNodeData> data) {
  // A new node starts with no parent and no children.
  return std::make_shared<SimpleTreeNode>(std::move(data), nullptr, QList<TreeNodePtr>());
}

std::shared_ptr<SimpleTreeNode> SimpleTreeNode::treeFromDictionary(const QVariantMap& dictionary) {
  auto node = treeNodeWithData(SimpleNodeData::groupDataWithName(dictionary.value(QStringLiteral("Group")).toString()));
  for (const QVariant& entry : dictionary.value(QStringLiteral("Entries")).toList()) {
    // A map entry becomes a subtree by recursion; any other entry becomes a leaf named by its
    // text.
    TreeNodePtr child = entry.typeId() == QMetaType::QVariantMap
                            ? TreeNodePtr(treeFromDictionary(entry.toMap()))
                            : TreeNodePtr(treeNodeWithData(SimpleNodeData::leafDataWithName(entry.toString())));
    // Inserting at the end keeps the order of "Entries" and sets the child's parent to this group.
    node->insertChild(child, node->numberOfChildren());
  }
  return node;
}
