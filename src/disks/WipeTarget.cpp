#include "WipeTarget.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

WipeTarget WipeTarget::snapshot(const VolumeObj& record) {
  WipeTarget t;
  t.volume = record;
  struct stat st {};
  if (record.volumePath.isEmpty() || ::stat(QFile::encodeName(record.volumePath).constData(), &st) != 0 ||
      !S_ISBLK(st.st_mode))
    return t;
  t.device = st.st_rdev;
  t.mountPoint = record.volumeMountPoint;
  return t;
}

namespace WipeTargets {

namespace {
// The whole file system is mounted there, not a folder of it bound elsewhere. A Btrfs subvolume
// mounted by itself (as systems mount their root and home) counts as whole: the table gives its
// path as the root, the file system's options name it, and its free space is the volume's.
bool wholeMount(const MountEntry& e) {
  if (e.root == QLatin1String("/")) return true;
  return e.fsType == QLatin1String("btrfs") &&
         e.superOptions.split(QLatin1Char(',')).contains(QStringLiteral("subvol=") + e.root);
}

bool serves(const MountEntry& e, dev_t device) {
  return wholeMount(e) && (e.dev == device || MountTable::blockDeviceOf(e) == device);
}
}  // namespace

std::optional<MountEntry> mountOf(dev_t device, const QString& mountPoint) {
  if (device == 0 || mountPoint.isEmpty()) return std::nullopt;
  const QString want = QDir::cleanPath(mountPoint);
  // Of several mounts on one folder only the last one in the table is what the folder shows.
  std::optional<MountEntry> top;
  for (const MountEntry& e : MountTable::current())
    if (QDir::cleanPath(e.mountPoint) == want) top = e;
  if (!top || !serves(*top, device)) return std::nullopt;
  return top;
}

QString findMountPoint(dev_t device) {
  if (device == 0) return {};
  for (const MountEntry& e : MountTable::current())
    if (serves(e, device) && mountOf(device, e.mountPoint)) return e.mountPoint;
  return {};
}

}  // namespace WipeTargets
