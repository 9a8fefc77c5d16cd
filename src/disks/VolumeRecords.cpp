#include "VolumeRecords.h"

#include "DiskQueries.h"

namespace VolumeRecords {

bool isSystem(const VolumeObj& v) { return !v.refusal.isEmpty(); }

std::optional<VolumeObj> fromInfo(const QVariantMap& info, VolumeScreen screen) {
  if (!info.contains(QStringLiteral("VolumeName"))) return std::nullopt;
  // No volume is left out for its label: a stick named "EFI" is the user's, and the computer's
  // own EFI partition is shown as the system's by where it is mounted.
  const QString name = info.value(QStringLiteral("VolumeName")).toString();
  VolumeObj v;
  v.volumeName = name;
  const QString fs = info.value(QStringLiteral("FilesystemName")).toString();
  if (screen == VolumeScreen::Wipe)
    v.volumeType = fs;
  else
    v.diskType = fs;
  const qint64 total = info.value(QStringLiteral("TotalSize")).toLongLong();
  qint64 free = info.value(QStringLiteral("FreeSpace")).toLongLong();
  if (fs == QLatin1String("APFS") && free == 0) free = info.value(QStringLiteral("APFSContainerFree")).toLongLong();
  v.volumeTotalSizeNum = total;
  v.volumeFreeSizeNum = free;
  v.volumeTotalSize = DiskQueries::byteToSizeWithByte(quint64(qMax<qint64>(total, 0)));
  v.volumeFreeSize = DiskQueries::byteToSizeWithByte(quint64(qMax<qint64>(free, 0)));
  v.volumePath = info.value(QStringLiteral("DeviceNode")).toString();
  v.volumeMountPoint = info.value(QStringLiteral("MountPoint")).toString();
  v.BusProtocol = info.value(QStringLiteral("BusProtocol")).toString();
  v.bCanEject = info.value(QStringLiteral("Ejectable")).toBool();
  v.refusal = info.value(QStringLiteral("Refusal")).toString();
  v.ejectRefusal = info.value(QStringLiteral("EjectRefusal")).toString();
  if (screen == VolumeScreen::Repair) {
    v.parentWholeDisk = info.value(QStringLiteral("ParentWholeDisk")).toString();
    v.diskUUID = info.value(QStringLiteral("VolumeUUID")).toString();
  }
  return v;
}

bool getVolumeAllObjWithVolumeName(QList<VolumeObj>& list, const QString& bsdName, VolumeScreen screen,
                                   const DiskInfoQuery& query) {
  // Asked and kept apart by device: a label may read like another device's kernel name ("loop7")
  // and must neither hide that device nor be taken for it.
  const QString asked = QStringLiteral("/dev/") + bsdName;
  for (const VolumeObj& v : list)
    if (v.volumePath == asked) return false;
  const std::optional<QVariantMap> info = query(asked);
  if (!info) return false;
  const QString node = info->value(QStringLiteral("DeviceNode")).toString();
  for (const VolumeObj& v : list)
    if (v.volumePath == node) return false;
  const std::optional<VolumeObj> v = fromInfo(*info, screen);
  if (!v) return false;
  list.append(*v);
  return true;
}

QList<VolumeObj> scanVolumes(VolumeScreen screen, const QList<MountedVolume>& mounted, const DiskInfoQuery& query) {
  QList<VolumeObj> list;
  for (const MountedVolume& m : mounted) {
    if (m.bsdName.trimmed().isEmpty()) continue;
    getVolumeAllObjWithVolumeName(list, m.bsdName, screen, query);
  }
  return list;
}

}  // namespace VolumeRecords
