#pragma once
#include <QString>

// The payload of a tree node. The base compares as "ascending" (-1) and, for the reversed
// comparisons, "descending" (1); sorting therefore keeps base payloads in their order.
class TreeNodeData {
 public:
  virtual ~TreeNodeData();
  virtual int compareName(const TreeNodeData& other) const;
  virtual int compareSize(const TreeNodeData& other) const;
  virtual int compareDate(const TreeNodeData& other) const;
  virtual int compareNameR(const TreeNodeData& other) const;
  virtual int compareSizeR(const TreeNodeData& other) const;
  virtual int compareDateR(const TreeNodeData& other) const;
  virtual QString description() const;
};
