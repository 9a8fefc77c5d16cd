#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// A block device as sysfs describes it.
struct BlockDevice {
  QString name;              // "loop3", "vda1": what the tool prints as DeviceIdentifier
  QString node;              // "/dev/" + name
  dev_t dev = 0;
  bool isPartition = false;
  QString wholeDisk;         // the whole disk's name; the device's own name for a whole disk
  quint64 size = 0;          // bytes
  bool removable = false;    // of the whole disk
  bool readOnly = false;
  bool rotational = false;   // of the whole disk
  QString busProtocol;       // "USB", "SATA", "Disk Image", …
  QStringList holders;       // devices built on this one (device mapper, md, …)
  QStringList partitions;    // of a whole disk, in order
  bool isLoop() const { return wholeDisk.startsWith(QLatin1String("loop")); }
  // Disk images, USB and card readers can be ejected; fixed disks cannot.
  bool ejectable() const;
};

// What libblkid finds on a device.
struct VolumeProbe {
  QString type;     // "exfat", "vfat", "ext4", "swap", …; empty when nothing was found
  QString label;
  QString uuid;
  QString version;  // "FAT32", "1.0", …
  bool opened = false;  // the device could be opened to look for a signature
};

namespace BlockDevices {
// The loop devices set up on the device of that number, or on a file of a file system on it.
QStringList loopsBuiltOn(dev_t dev);
// The device of that kernel name; nothing when there is none.
std::optional<BlockDevice> byName(const QString& name);
std::optional<BlockDevice> byDev(dev_t dev);
// Every whole disk with its partitions after it; devices of size 0 (idle loop devices) left out.
QList<BlockDevice> all();
VolumeProbe probe(const QString& node);
// The partition table's type entry of a partition ("0xef", a GPT type GUID), or empty.
QString partitionType(const QString& node);
// The file-system name the tool reports: "ExFAT", "MS-DOS FAT32", "NTFS", … or the type as is.
QString filesystemName(const VolumeProbe& p);
}  // namespace BlockDevices
