/*
 * Turns mount entries into MountedVolume records. It keeps only whole mounts (root "/") of file
 * systems that have a block device whose kernel name sysfs gives; list applies this to the live
 * table. userInfo packs the fields a mount notification carries.
 */
#include "MountedVolumes.h"

QVariantMap MountedVolume::userInfo() const {
  return {{QStringLiteral("MountPoint"), mountPoint},
          {QStringLiteral("DeviceNode"), deviceNode},
          {QStringLiteral("DeviceIdentifier"), bsdName},
          {QStringLiteral("FilesystemType"), fsType}};
}

namespace MountedVolumes {

QList<MountedVolume> fromTable(const QList<MountEntry>& table) {
  QList<MountedVolume> out;
  for (const MountEntry& e : table) {
    // A bind of a subtree is skipped, so one volume mounted whole and bound elsewhere appears
    // once.
    if (e.root != QLatin1String("/")) continue;
    const dev_t dev = MountTable::blockDeviceOf(e);
    if (dev == 0) continue;
    const QString name = MountTable::blockDeviceName(dev);
    if (name.isEmpty()) continue;
    MountedVolume v;
    v.mountId = e.mountId;
    v.mountPoint = e.mountPoint;
    v.bsdName = name;
    v.deviceNode = QStringLiteral("/dev/") + name;
    v.fsType = e.fsType;
    v.device = dev;
    out.append(v);
  }
  return out;
}

QList<MountedVolume> list() { return fromTable(MountTable::current()); }

}  // namespace MountedVolumes
