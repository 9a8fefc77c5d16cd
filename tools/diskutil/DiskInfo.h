#pragma once
#include "BlockDevices.h"
#include "MountTable.h"

#include <QVariantMap>

// Finding a device by what the caller calls it, and describing devices as property lists.
namespace DiskInfo {

struct Lookup {
  std::optional<BlockDevice> device;
  QString error;  // why nothing was found, or why the identifier is ambiguous
};

// An identifier is "/dev/X" (or a link to a device under /dev), a kernel device name ("loop3"),
// a mount point, a volume UUID, or the name of a mounted volume. An identifier that fits two
// devices (two volumes with one name or one FAT serial) is an error, never a guess.
Lookup find(const QString& identifier, const QList<MountEntry>& mounts);

// The first whole mount of a device in table order, or nothing.
std::optional<MountEntry> mountOf(const BlockDevice& d, const QList<MountEntry>& mounts);
QList<MountEntry> mountsOf(const BlockDevice& d, const QList<MountEntry>& mounts);
// The label; else the last part of the mount point; else the device name.
QString volumeName(const BlockDevice& d, const VolumeProbe& p, const QList<MountEntry>& mounts);

// The file-system type of a device: its own signature. A device that cannot be opened (a
// container's device rules keep even root out) takes the kernel's type of its mount, unless that
// is a FUSE type, which names the helper, not the format.
QString fileSystemType(const VolumeProbe& p, const std::optional<MountEntry>& mount);

// The answer of "info -plist".
QVariantMap info(const BlockDevice& d, const QList<MountEntry>& mounts);
// The answer of "list -plist".
QVariantMap list(const QList<MountEntry>& mounts);

}  // namespace DiskInfo
