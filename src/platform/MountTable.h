#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The kernel's mount table as /proc/self/mountinfo gives it. This file depends on Qt Core only,
// because our diskutil tool, which runs as root, compiles it in without the rest of the layer.
struct MountEntry {
  int mountId = 0;
  int parentId = 0;
  dev_t dev = 0;          // st_dev of the mounted file system (major:minor)
  QString root;           // the part of the file system mounted here; "/" unless a bind of a subtree
  QString mountPoint;     // unescaped ("\040" is a blank)
  QString options;        // per-mount options ("rw,nosuid,…")
  QString fsType;         // "ext4", "fuseblk", …
  QString source;         // "/dev/loop3", "proc", …
  QString superOptions;   // the file system's own options, shared by all its mounts ("ro,errors=…")
  int peerGroup = 0;      // "shared:N": mounts of one peer group mount and unmount together
  int masterGroup = 0;    // "master:N": a slave, which the mounts of peer group N reach
  bool readOnly() const;
};

namespace MountTable {
// Entries in table order; malformed lines are skipped.
QList<MountEntry> parse(const QByteArray& mountinfo);
// The running process's table; empty when it cannot be read.
QList<MountEntry> current();
QString unescape(const QByteArray& field);
// File systems that hold no user data (proc, sysfs, tmpfs, cgroup, …).
bool isPseudoFileSystem(const QString& fsType);
// The block device behind an entry, or 0 when it has none: the entry's own device number when
// it is a block device, else the device its source names (btrfs reports an anonymous number).
dev_t blockDeviceOf(const MountEntry& e);
// The kernel's name of a block device ("loop3", "vda1", "dm-0"), from sysfs; empty when unknown.
QString blockDeviceName(dev_t dev);

// The mount points the running system needs: "/", "/boot", "/boot/efi", "/usr", "/var", "/home",
// "/opt", "/srv", and whatever /etc/fstab mounts outside the volumes root.
bool isSystemMountPoint(const QString& mountPoint, const QStringList& fstabMountPoints);
// The mount points an fstab names, unescaped; swap and "none" entries left out.
QStringList fstabMountPoints(const QByteArray& fstab);
// Those of this machine's /etc/fstab.
QStringList fstabMountPoints();
// Whether the file system of st_dev `dev` (or its block device) is mounted anywhere at a system
// mount point.
bool holdsSystemMount(dev_t dev, const QList<MountEntry>& mounts, const QStringList& fstabMountPoints);

// Where our diskutil mounts the volumes it creates: $ORVELLE_VOLUMES_ROOT when it holds an
// absolute path, else "/media". Tests point it at a private folder.
QString volumesRoot();
}  // namespace MountTable
