#pragma once
#include "BlockDevices.h"
#include "DiskSafety.h"
#include "MountTable.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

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
  // The file system's own options, in the form the driver that served the place took them: the
  // kernel's mount data as the mount table shows it ("errors=remount-ro,data=journal,commit=30"),
  // or, with fuse, the options its FUSE helper was started with ("uid=1000,gid=1000,fmask=0177").
  QStringList fsOptions;
  bool fuse = false;
};
// helperOptions: the options of the FUSE helper that serves the mount (fuseHelperOptions), for a
// FUSE mount, whose table entry shows only FUSE's own.
Place placeOf(const MountEntry& m, const QStringList& helperOptions = {});
// The options a FUSE helper serving the device was started with that say who owns the volume's
// files and who may reach them (uid, gid, umask, dmask, fmask, allow_other, default_permissions),
// read from the command line of the root-owned exFAT helper that holds the device open.
QStringList fuseHelperOptions(const BlockDevice& d);
// Of a place's own options, those that say who owns the files and with which modes (uid, gid,
// umask, dmask, fmask): what a new FAT or exFAT file system on the device keeps, in a form both the
// kernel's drivers and the FUSE helper take.
QStringList ownerOptions(const QStringList& fsOptions);
// Whether the device itself is read-only now (blockdev --setro, a read-only loop).
bool deviceReadOnly(const BlockDevice& d);
// Where a volume the tool mounts for the first time goes: read-write, nosuid and nodev.
Place newPlace(const QString& mountPoint);

// Unmounts every whole mount of the device, the last-made first, and notes each in *unmounted in
// table order. With removeEmptyDirs, a mount point directly inside the volumes root is removed
// afterwards when it is empty.
bool unmountAll(const BlockDevice& d, bool removeEmptyDirs, QList<Place>* unmounted, QString* error);
// Waits until nobody holds the device exclusively (a mount, swap, a holder), as an unmount of
// a FUSE volume lets go of the device only a moment later.
bool waitUntilFree(const BlockDevice& d, QString* error);
// rootOwner ("uid:gid"): for ext, who owns the new file system's top folder; empty: root.
bool makeFileSystem(Kind k, const QString& label, const BlockDevice& d, QString* error, const QString& rootOwner = {});
// How far an overwrite of the whole device got.
struct Overwritten {
  int pass = 0;         // the pass in hand, from 1
  int passes = 0;
  quint64 done = 0;     // bytes of that pass written and flushed
  quint64 size = 0;     // bytes of the device
  quint64 total = 0;    // bytes written and flushed, all passes
  bool touched = false;  // anything was written at all: the old contents are no longer whole
};
// Writes every byte of the device, once per pass: random bytes but on the last pass, which writes
// zeros; each pass reaches the device before the next begins. The device is held exclusively, so
// nothing mounts it meanwhile. progress is called now and then; stop is looked at before every
// chunk. On a stop or a failure *error says why and *how how far it got.
bool overwrite(const BlockDevice& d, int passes, const std::function<void(const Overwritten&)>& progress,
               const std::atomic<bool>& stop, Overwritten* how, QString* error);
bool setLabel(Kind k, const QString& label, const BlockDevice& d, QString* error);
// Mounts the device at every place with that place's options, its folder made when missing. The
// device gets one driver: it is mounted at the first place (read-only when its file system was),
// with the file system's own options, or is already mounted somewhere,
// and bound from there to the others; exFAT goes through FUSE when the kernel has no driver for it.
// Each mount is checked in the mount table afterwards. On failure the places mounted so far stay
// mounted.
bool mountPlaces(Kind k, const BlockDevice& d, const QList<Place>& places, QString* error);
// A free folder for a volume of that name directly in the volumes root: "Name", else "Name 1",
// "Name 2", …; created when missing. A folder that is in use, not empty or a link is skipped.
QString makeMountPoint(const QString& name, QString* error);
// Unmounts the whole disk's volumes and detaches a loop device.
bool detachLoop(const BlockDevice& whole, QString* error);

}  // namespace VolumeOps
