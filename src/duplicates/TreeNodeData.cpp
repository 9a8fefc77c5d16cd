/*
 * Gives the base payload fixed comparison answers and an empty description.
 */
#include "TreeNodeData.h"

TreeNodeData::~TreeNodeData() = default;
// Gives -1 whatever the other payload is, so TreeNode::sortBy sees both sides claim "less" and
// leaves such nodes in their order.
int TreeNodeData::compareName(const TreeNodeData&) const { return -1; }
int TreeNodeData::compareSize(const TreeNodeData&) const { return -1; }
int TreeNodeData::compareDate(const TreeNodeData&) const { return -1; }
int TreeNodeData::compareNameR(const TreeNodeData&) const { return 1; }
int TreeNodeData::compareSizeR(const TreeNodeData&) const { return 1; }
int TreeNodeData::compareDateR(const TreeNodeData&) const { return 1; }
QString TreeNodeData::description() const { return {}; }
