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
bool serves(const MountEntry& e, dev_t device) {
  return e.root == QLatin1String("/") && (e.dev == device || MountTable::blockDeviceOf(e) == device);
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
