/*
 * Checks the tree nodes: insertion and removal with parent links, descendant tests and minimum
 * cover, recursive sorts by size, name and date, the fixed comparisons of base payloads, and
 * building a tree from a nested map. The leaf and group helpers make nodes with a size and an
 * optional date. The names helper lists each child's description so that child order can be
 * compared as a list.
 */
#include "SimpleTreeNode.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<SimpleTreeNode> leaf(const QString& name, uint64_t size, qint64 secs = -1) {
  auto d = SimpleNodeData::leafDataWithName(name);
  d->setFileSize(size);
  // A negative secs sets no modification date at all.
  if (secs >= 0) d->setModificationDate(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC));
  return SimpleTreeNode::treeNodeWithData(std::move(d));
}

std::shared_ptr<SimpleTreeNode> group(const QString& name, uint64_t size, std::initializer_list<TreeNodePtr> kids) {
  auto d = SimpleNodeData::groupDataWithName(name);
  d->setFileSize(size);
  auto g = SimpleTreeNode::treeNodeWithData(std::move(d));
  // Inserting at numberOfChildren() appends, so children keep their listed order.
  for (const auto& k : kids) g->insertChild(k, g->numberOfChildren());
  return g;
}

QStringList names(const TreeNodePtr& n) {
  QStringList out;
  for (const auto& c : n->children()) out << c->nodeData()->description();
  return out;
}

}  // namespace

TEST(Tree, NewNodeDataDefaults) {
  auto leafData = SimpleNodeData::leafDataWithName("/a/b");
  EXPECT_TRUE(leafData->isLeaf());
  EXPECT_FALSE(leafData->isExpandable());
  EXPECT_EQ(leafData->showSelectNumStr(), QString(""));
  // The string must be empty but not null, a difference QString keeps.
  EXPECT_FALSE(leafData->showSelectNumStr().isNull());
  EXPECT_EQ(leafData->selectNum(), 0);
  EXPECT_EQ(leafData->fileType(), 0);
  EXPECT_EQ(leafData->fileSize(), 0u);
  EXPECT_FALSE(leafData->Mark());
  auto groupData = SimpleNodeData::groupDataWithName("g");
  EXPECT_TRUE(groupData->isGroup());
  EXPECT_TRUE(groupData->isExpandable());
  EXPECT_EQ(groupData->description(), "g");
}

TEST(Tree, InsertRemoveAndParentLinks) {
  auto root = group("Root", 0, {leaf("a", 1), leaf("b", 2)});
  const QStringList before = names(root);
  auto child = leaf("c", 3);
  root->insertChild(child, 1);
  EXPECT_EQ(names(root), QStringList({"a", "c", "b"}));
  EXPECT_EQ(child->nodeParent(), root);
  EXPECT_EQ(root->indexOfChildIdenticalTo(child), 1);
  child->removeFromParent();
  EXPECT_EQ(names(root), before);
  EXPECT_EQ(child->nodeParent(), nullptr);
  // Removing a node that is not a child changes nothing.
  root->removeChild(child);
  EXPECT_EQ(names(root), before);
  // The node's own description is expected as "{a}", while its data's description gives "a".
  EXPECT_EQ(root->firstChild()->description(), "{a}");
  EXPECT_EQ(root->childAtIndex(5), nullptr);
  // Removal is by identity: only the node "a" goes, leaving "b".
  root->_removeChildrenIdenticalTo({root->firstChild()});
  EXPECT_EQ(names(root), QStringList({"b"}));
}

TEST(Tree, ParentGoneLeavesNoDanglingLink) {
  auto child = leaf("x", 1);
  {
    auto parent = group("p", 0, {child});
    EXPECT_EQ(child->nodeParent(), parent);
  }
  // The child's parent link does not keep the parent alive: once the group leaves scope, the link
  // reads as null.
  EXPECT_EQ(child->nodeParent(), nullptr);
  child->removeFromParent();  // harmless
}

TEST(Tree, DescendantsAndCover) {
  auto a = leaf("a", 1);
  auto g = group("g", 0, {a});
  auto root = group("Root", 0, {g});
  auto other = group("other", 0, {});
  // A node counts as its own descendant.
  EXPECT_TRUE(a->isDescendantOfNode(a.get()));
  EXPECT_TRUE(a->isDescendantOfNode(root.get()));
  EXPECT_FALSE(root->isDescendantOfNode(a.get()));
  EXPECT_TRUE(a->isDescendantOfNodeInArray({other, g}));
  EXPECT_FALSE(a->isDescendantOfNodeInArray({other}));
  // The expected cover is root, in place of a and g, followed by other.
  const auto cover = TreeNode::minimumNodeCoverFromNodesInArray({a, g, other});
  ASSERT_EQ(cover.size(), 2);
  EXPECT_EQ(cover[0], root);
  EXPECT_EQ(cover[1], other);
}

TEST(Tree, SortsWholeSubtrees) {
  auto g1 = group("g1", 30, {leaf("/x/1", 10, 300), leaf("/x/2", 20, 100)});
  auto g2 = group("g2", 50, {leaf("/y/1", 25, 200), leaf("/y/3", 25, 50)});
  auto root = group("Root", 0, {g1, g2});
  // By descending size, g2 (50) comes before g1 (30), and inside g1 /x/2 (20) before /x/1 (10);
  // both g2 leaves are 25, so they stay as they are.
  root->decendingSortSize();
  EXPECT_EQ(names(root), QStringList({"g2", "g1"}));
  EXPECT_EQ(names(g1), QStringList({"/x/2", "/x/1"}));
  EXPECT_EQ(names(g2), QStringList({"/y/1", "/y/3"}));  // equal sizes keep their order
  root->acendingSortSize();
  EXPECT_EQ(names(root), QStringList({"g1", "g2"}));
  EXPECT_EQ(names(g1), QStringList({"/x/1", "/x/2"}));
  // "g2" is greater than "g1", so it comes first in descending name order.
  root->decendingSortName();
  EXPECT_EQ(names(root), QStringList({"g2", "g1"}));
  // Inside g1, ascending date puts /x/2 (100) before /x/1 (300).
  root->acendingSortDate();  // groups have no date: their order stays
  EXPECT_EQ(names(root), QStringList({"g2", "g1"}));
  EXPECT_EQ(names(g1), QStringList({"/x/2", "/x/1"}));
  root->decendingSortDate();
  // By descending date, /y/1 (200) comes before /y/3 (50).
  EXPECT_EQ(names(g2), QStringList({"/y/1", "/y/3"}));
  EXPECT_EQ(leaf("a", 1)->compareName(*leaf("b", 1)), -1);
  EXPECT_EQ(leaf("a", 1)->compareNameR(*leaf("b", 1)), 1);
  // 'B' is code 66 and 'a' is 97, so "B" sorts first.
  EXPECT_EQ(leaf("B", 1)->compareName(*leaf("a", 1)), -1);  // plain comparison: upper case first
}

TEST(Tree, BasePayloadsCompareFixedAndSortKeepsOrder) {
  TreeNodeData base;
  // Base payloads return -1 and 1 even when compared with themselves.
  EXPECT_EQ(base.compareName(base), -1);
  EXPECT_EQ(base.compareSizeR(base), 1);
  auto root = TreeNode::treeNodeWithData(std::make_unique<TreeNodeData>());
  std::vector<TreeNodePtr> kids;
  for (int i = 0; i < 40; ++i) {
    kids.push_back(TreeNode::treeNodeWithData(std::make_unique<TreeNodeData>()));
    root->insertChild(kids.back(), i);
  }
  root->acendingSortName();
  root->decendingSortSize();
  // Despite those fixed results, both sorts must leave all 40 children in insertion order.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(root->childAtIndex(i), kids[size_t(i)]);
}

TEST(Tree, FromDictionary) {
  // "Group" names a group and "Entries" lists its children: strings become leaves, nested maps
  // become groups.
  QVariantMap inner{{"Group", "inner"}, {"Entries", QVariantList{"c"}}};
  QVariantMap top{{"Group", "top"}, {"Entries", QVariantList{"a", inner, "b"}}};
  auto t = SimpleTreeNode::treeFromDictionary(top);
  EXPECT_EQ(t->data()->name(), "top");
  EXPECT_EQ(names(t), QStringList({"a", "inner", "b"}));
  auto in = std::static_pointer_cast<SimpleTreeNode>(t->childAtIndex(1));
  EXPECT_TRUE(in->data()->isGroup());
  EXPECT_EQ(names(in), QStringList({"c"}));
  // A nested group's parent link points to the node built from the enclosing map.
  EXPECT_EQ(in->nodeParent(), t);
}
