#pragma once
#include "BlockDevices.h"
#include "DiskSafety.h"
#include "MountTable.h"

#include <QString>
#include <QStringList>

// The work behind the destructive verbs: unmount, create a file system, label, mount, detach.
// Each returns false with a message in *error on failure.
namespace VolumeOps {

// The file systems the tool can create, relabel and mount.
enum class Kind { None, ExFAT, FAT12, FAT16, FAT32, Ext2, Ext3, Ext4 };
Kind kindOf(const VolumeProbe& p);
DiskSafety::LabelKind labelKind(Kind k);
QString kindName(Kind k);

// Unmounts every whole mount of the device, the last-made first. With removeEmptyDirs, a mount
// point directly inside the volumes root is removed afterwards when it is empty.
bool unmountAll(const BlockDevice& d, bool removeEmptyDirs, QStringList* unmounted, QString* error);
// Waits until nobody holds the device exclusively (a mount, swap, a holder), as an unmount of
// a FUSE volume lets go of the device only a moment later.
bool waitUntilFree(const BlockDevice& d, QString* error);
bool makeFileSystem(Kind k, const QString& label, const BlockDevice& d, QString* error);
bool setLabel(Kind k, const QString& label, const BlockDevice& d, QString* error);
// Mounts at an existing folder, nosuid and nodev; exFAT through FUSE when the kernel has no
// driver for it. The mount is checked in the mount table afterwards.
bool mount(Kind k, const BlockDevice& d, const QString& mountPoint, QString* error);
// A free folder for a volume of that name directly in the volumes root: "Name", else "Name 1",
// "Name 2", …; created when missing. A folder that is in use, not empty or a link is skipped.
QString makeMountPoint(const QString& name, QString* error);
// Unmounts the whole disk's volumes and detaches a loop device.
bool detachLoop(const BlockDevice& whole, QString* error);

}  // namespace VolumeOps
