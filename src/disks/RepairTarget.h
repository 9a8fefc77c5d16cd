#pragma once
#include "VolumeObj.h"

#include <QVariantMap>

#include <optional>
#include <sys/types.h>

// The volume a format, rename or eject works on, fixed when the user confirms: the record as it
// was chosen, its device node and device number, and where it was mounted. A rescan replaces the
// screen's records, never this.
struct RepairTarget {
  VolumeObj volume;
  QString deviceNode;
  dev_t device = 0;
  QString mountPoint;

  // The record's device node must be a block device under /dev; otherwise the target is empty.
  static RepairTarget snapshot(const VolumeObj& record);
  bool isEmpty() const { return device == 0; }
  // Why the device no longer holds the chosen volume, or empty when it still does: the node must
  // still be the same block device, and diskutil's answer about it (infoNow) must name the same
  // device and, when the volume had a UUID, the same UUID.
  QString changedSince(const std::optional<QVariantMap>& infoNow) const;
};
