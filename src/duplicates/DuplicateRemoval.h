#pragma once
#include "SimpleNodeData.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class DuplicateOutlineModel;

// The removal of ticked copies, apart from the screen: what the worker gets (a snapshot taken when
// the user confirms, never the live list) and the check made again right before each removal.
namespace DuplicateRemoval {

// A copy that stays: the removal of its ticked siblings relies on it.
struct KeptCopy {
  QString path;
  uint64_t size = 0;
  bool isFolder = false;
};

struct Item {
  QString path;
  uint64_t size = 0;
  SimpleNodeData::Identity identity;
  // The user confirmed removing every copy of the group.
  bool deleteAll = false;
  QList<KeptCopy> kept;
};

enum class Check {
  Ok,
  Changed,     // the path no longer names what the search saw
  NoKeptCopy,  // no unticked copy of the group is left to keep the content
};

// The ticked leaves in the order ticked, each with the unticked copies of its group.
QList<Item> snapshot(const DuplicateOutlineModel& model);

// Checks an item again: same device, inode, size and modification time as scanned (a bundle: the
// same folder), and, unless the whole group goes, one unticked copy still there as a regular file
// of the scanned size (a bundle: as a folder). freedBytes gets the space its removal gives back: a
// file with other names keeps its content, so it frees nothing.
Check recheck(const Item& item, uint64_t* freedBytes = nullptr);

}  // namespace DuplicateRemoval
