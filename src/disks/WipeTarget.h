#pragma once
#include "MountTable.h"
#include "VolumeObj.h"

#include <optional>
#include <sys/types.h>

// The volume a wipe works on, fixed when the user confirms: the record as chosen, its device
// number and the mount point the fill goes to. Rescans and renames never change it.
struct WipeTarget {
  VolumeObj volume;
  dev_t device = 0;
  QString mountPoint;

  // The record's device node must be a block device; otherwise the target is empty.
  static WipeTarget snapshot(const VolumeObj& record);
  bool isEmpty() const { return device == 0; }
};

namespace WipeTargets {
// The mount that serves mountPoint now, when it is a whole mount of that device.
std::optional<MountEntry> mountOf(dev_t device, const QString& mountPoint);
// Where the device is mounted whole now (the first such mount); empty when nowhere.
QString findMountPoint(dev_t device);
}  // namespace WipeTargets
