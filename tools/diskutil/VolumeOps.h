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

// How the volume was mounted at one place: what is put back there.
struct Place {
  QString mountPoint;
  bool readOnly = false;            // the place's own read-only flag
  bool fileSystemReadOnly = false;  // the file system's, which all of its places share
  unsigned long flags = 0;  // MS_NOSUID, MS_NODEV and MS_NOEXEC, as the place had them
  unsigned long atime = 0;  // MS_NOATIME, MS_RELATIME or MS_STRICTATIME, with MS_NODIRATIME; 0: the default
};
Place placeOf(const MountEntry& m);
// Where a volume the tool mounts for the first time goes: read-write, nosuid and nodev.
Place newPlace(const QString& mountPoint);

// Unmounts every whole mount of the device, the last-made first, and notes each in *unmounted in
// table order. With removeEmptyDirs, a mount point directly inside the volumes root is removed
// afterwards when it is empty.
bool unmountAll(const BlockDevice& d, bool removeEmptyDirs, QList<Place>* unmounted, QString* error);
// Waits until nobody holds the device exclusively (a mount, swap, a holder), as an unmount of
// a FUSE volume lets go of the device only a moment later.
bool waitUntilFree(const BlockDevice& d, QString* error);
bool makeFileSystem(Kind k, const QString& label, const BlockDevice& d, QString* error);
bool setLabel(Kind k, const QString& label, const BlockDevice& d, QString* error);
// Mounts the device at every place with that place's options, its folder made when missing. The
// device gets one driver: it is mounted at the first place (read-only when its file system was), or
// is already mounted somewhere, and bound from there to the others; exFAT goes through FUSE when
// the kernel has no driver for it. Each mount is checked in the mount table afterwards. On failure
// the places mounted so far stay mounted.
bool mountPlaces(Kind k, const BlockDevice& d, const QList<Place>& places, QString* error);
// A free folder for a volume of that name directly in the volumes root: "Name", else "Name 1",
// "Name 2", …; created when missing. A folder that is in use, not empty or a link is skipped.
QString makeMountPoint(const QString& name, QString* error);
// Unmounts the whole disk's volumes and detaches a loop device.
bool detachLoop(const BlockDevice& whole, QString* error);

}  // namespace VolumeOps
