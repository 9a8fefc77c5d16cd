/*
 * Builds leaf and group payloads for the duplicate tree and orders them by name, size or date. A
 * comparison with another SimpleNodeData uses both sides' fields; with any other payload it falls
 * back to the base answer. The reversed comparisons swap the operands instead of negating a
 * result.
 */
#include "SimpleNodeData.h"

// A group starts expandable and a leaf does not; setIsExpandable can change that later.
SimpleNodeData::SimpleNodeData(const QString& name, bool isLeaf) : name_(name), isLeaf_(isLeaf), isExpandable_(!isLeaf) {}

std::unique_ptr<SimpleNodeData> SimpleNodeData::leafDataWithName(const QString& name) {
  return std::make_unique<SimpleNodeData>(name, true);
}

std::unique_ptr<SimpleNodeData> SimpleNodeData::groupDataWithName(const QString& name) {
  return std::make_unique<SimpleNodeData>(name, false);
}

void SimpleNodeData::setName(const QString& name) {
  if (name_ != name) name_ = name;
}

void SimpleNodeData::setIconRep(const QIcon& icon) {
  // Icons are told apart by cache key, so an icon with the same key is not assigned again.
  if (iconRep_.cacheKey() != icon.cacheKey()) iconRep_ = icon;
}

void SimpleNodeData::setShowSelectNumStr(const QString& text) {
  if (showSelectNumStr_ != text) showSelectNumStr_ = text;
}

namespace {
const SimpleNodeData* simple(const TreeNodeData& d) { return dynamic_cast<const SimpleNodeData*>(&d); }
// Turns any negative or positive result of QString::compare into -1 or 1, so every comparison
// answers -1, 0 or 1.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
}  // namespace

int SimpleNodeData::compareName(const TreeNodeData& other) const {
  const SimpleNodeData* o = simple(other);
  // Case-sensitive by UTF-16 code unit: "B" (0x42) sorts before "a" (0x61).
  return o ? sign(QString::compare(name_, o->name_, Qt::CaseSensitive)) : TreeNodeData::compareName(other);
}

int SimpleNodeData::compareSize(const TreeNodeData& other) const {
  const SimpleNodeData* o = simple(other);
  if (!o) return TreeNodeData::compareSize(other);
  // Compared without subtraction, because a uint64_t difference would wrap instead of going
  // negative.
  return fileSize_ < o->fileSize_ ? -1 : fileSize_ > o->fileSize_ ? 1 : 0;
}

int SimpleNodeData::compareDate(const TreeNodeData& other) const {
  const SimpleNodeData* o = simple(other);
  if (!o) return TreeNodeData::compareDate(other);
  // A missing date on either side compares equal to anything.
  if (!modificationDate_.isValid() || !o->modificationDate_.isValid()) return 0;
  return modificationDate_ < o->modificationDate_ ? -1 : modificationDate_ > o->modificationDate_ ? 1 : 0;
}

int SimpleNodeData::compareNameR(const TreeNodeData& other) const {
  const SimpleNodeData* o = simple(other);
  // Reversed by asking the other side: for names "a" and "b", a.compareNameR(b) is
  // b.compareName(a), which is 1, so "a" sorts after "b".
  return o ? o->compareName(*this) : TreeNodeData::compareNameR(other);
}

int SimpleNodeData::compareSizeR(const TreeNodeData& other) const {
  const SimpleNodeData* o = simple(other);
  return o ? o->compareSize(*this) : TreeNodeData::compareSizeR(other);
}

int SimpleNodeData::compareDateR(const TreeNodeData& other) const {
  const SimpleNodeData* o = simple(other);
  return o ? o->compareDate(*this) : TreeNodeData::compareDateR(other);
}
