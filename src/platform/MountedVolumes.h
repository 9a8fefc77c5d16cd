#pragma once
#include "MountTable.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One mounted volume: a file system on a block device, mounted whole (not a bind of a subtree).
struct MountedVolume {
  int mountId = 0;
  QString mountPoint;
  QString deviceNode;  // "/dev/" + bsdName
  QString bsdName;     // the kernel's device name, what our diskutil takes as an identifier
  QString fsType;      // as the mount table says ("fuseblk" for a FUSE volume)
  dev_t device = 0;
  // What a mount or unmount notification carries.
  QVariantMap userInfo() const;
};

namespace MountedVolumes {
// The volumes of a mount table, in table order. A device mounted twice appears twice.
QList<MountedVolume> fromTable(const QList<MountEntry>& table);
// The volumes mounted now.
QList<MountedVolume> list();
}  // namespace MountedVolumes
