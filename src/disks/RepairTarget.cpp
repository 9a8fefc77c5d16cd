/*
 * Captures and re-checks the device behind a chosen volume by its block-device number. snapshot
 * keeps the record only when lstat finds a block device at its node, and changedSince compares
 * that number and diskutil's current answer with what was captured.
 */
#include "RepairTarget.h"

#include <QFile>

#include <sys/stat.h>

namespace {
dev_t blockDeviceAt(const QString& node) {
  // Anything outside /dev/, a missing node or a file that is not a block device gives 0, which
  // isEmpty treats as no target.
  if (!node.startsWith(QLatin1String("/dev/"))) return 0;
  struct stat st {};
  // The device node itself, never what a link there points at.
  if (::lstat(QFile::encodeName(node).constData(), &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
  return st.st_rdev;
}
}  // namespace

RepairTarget RepairTarget::snapshot(const VolumeObj& record) {
  RepairTarget t;
  const dev_t dev = blockDeviceAt(record.volumePath);
  if (dev == 0) return t;
  t.volume = record;
  t.deviceNode = record.volumePath;
  t.device = dev;
  t.mountPoint = record.volumeMountPoint;
  return t;
}

QString RepairTarget::changedSince(const std::optional<QVariantMap>& infoNow) const {
  const QString gone = QStringLiteral("\"%1\" is no longer at %2").arg(volume.volumeName, deviceNode);
  // A different device number, no answer or another DeviceNode all give the same "no longer at"
  // message; the UUID is compared only when the record had one.
  if (isEmpty() || blockDeviceAt(deviceNode) != device) return gone;
  if (!infoNow) return gone;
  if (infoNow->value(QStringLiteral("DeviceNode")).toString() != deviceNode) return gone;
  if (!volume.diskUUID.isEmpty() && infoNow->value(QStringLiteral("VolumeUUID")).toString() != volume.diskUUID)
    return QStringLiteral("%1 now holds another volume than \"%2\"").arg(deviceNode, volume.volumeName);
  return {};
}
