/*
 * Resolves the identifiers the diskutil tool is given to a single block device, and builds the
 * property maps its info and list verbs print. find reads an identifier every way it can (device
 * path, mount point or kernel name, UUID, mounted volume name) and collects each distinct device
 * that fits; more than one device is an error. Mount lookups use only entries whose root is "/",
 * so they skip bind mounts of a subfolder, and they match entries to devices through
 * MountTable::blockDeviceOf. Every function takes the mount table from its caller, so one read of
 * the table serves a whole call.
 */
#include "DiskInfo.h"

#include "DiskSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <blkid/blkid.h>

namespace DiskInfo {

namespace {

// Each device once, in table order; only whole mounts backed by a block device count.
QList<dev_t> mountedDevices(const QList<MountEntry>& mounts) {
  QList<dev_t> out;
  for (const MountEntry& m : mounts) {
    if (m.root != QLatin1String("/")) continue;
    const dev_t dev = MountTable::blockDeviceOf(m);
    if (dev && !out.contains(dev)) out.append(dev);
  }
  return out;
}

// Builds the error from the matches, e.g. "x is ambiguous: 2 devices carry this UUID (sdb1, sdc1);
// name the device instead".
Lookup single(const QString& id, const QList<BlockDevice>& found, const QString& what) {
  if (found.isEmpty()) return {std::nullopt, QStringLiteral("Could not find disk: %1").arg(id)};
  if (found.size() > 1) {
    QStringList names;
    for (const BlockDevice& d : found) names << d.name;
    return {std::nullopt, QStringLiteral("%1 is ambiguous: %2 %3 (%4); name the device instead")
                              .arg(id, QString::number(found.size()), what, names.join(", "))};
  }
  return {found.first(), {}};
}

// Maps blkid's PTTYPE to the scheme names the tool prints; other table types are kept as blkid
// names them, and no table gives an empty string.
QString partitionScheme(const QString& node) {
  QString scheme;
  blkid_probe pr = blkid_new_probe_from_filename(QFile::encodeName(node).constData());
  if (!pr) return scheme;
  blkid_probe_enable_superblocks(pr, 0);
  blkid_probe_enable_partitions(pr, 1);
  if (blkid_do_safeprobe(pr) == 0) {
    const char* v = nullptr;
    if (blkid_probe_lookup_value(pr, "PTTYPE", &v, nullptr) == 0 && v) {
      const QString t = QString::fromUtf8(v);
      scheme = t == QLatin1String("gpt")   ? QStringLiteral("GUID_partition_scheme")
               : t == QLatin1String("dos") ? QStringLiteral("FDisk_partition_scheme")
                                           : t;
    }
  }
  blkid_free_probe(pr);
  return scheme;
}

}  // namespace

QList<MountEntry> mountsOf(const BlockDevice& d, const QList<MountEntry>& mounts) {
  QList<MountEntry> out;
  for (const MountEntry& m : mounts)
    if (m.root == QLatin1String("/") && MountTable::blockDeviceOf(m) == d.dev) out.append(m);
  return out;
}

std::optional<MountEntry> mountOf(const BlockDevice& d, const QList<MountEntry>& mounts) {
  const QList<MountEntry> all = mountsOf(d, mounts);
  if (all.isEmpty()) return std::nullopt;
  return all.first();
}

QString volumeName(const BlockDevice& d, const VolumeProbe& p, const QList<MountEntry>& mounts) {
  if (!p.label.isEmpty()) return p.label;
  // A volume mounted at "/" falls through to the device name, since "/" has no last part.
  if (const auto m = mountOf(d, mounts); m && m->mountPoint != QLatin1String("/"))
    return QFileInfo(m->mountPoint).fileName();
  return d.name;
}

Lookup find(const QString& id, const QList<MountEntry>& mounts) {
  if (id.isEmpty()) return {std::nullopt, QStringLiteral("No disk was named")};
  if (id.startsWith(QLatin1String("/dev/"))) {
    struct stat st {};
    // Links under /dev (by-uuid, by-label) are the kernel's and udev's own, so they may be followed.
    if (::stat(QFile::encodeName(id).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
      return {std::nullopt, QStringLiteral("Could not find disk: %1").arg(id)};
    const auto d = BlockDevices::byDev(st.st_rdev);
    if (!d) return {std::nullopt, QStringLiteral("Could not find disk: %1").arg(id)};
    return {d, {}};
  }
  // Anything else may be a mount point, a kernel name, a UUID or a volume name at once (a volume
  // labelled "loop7", a folder called like a label): when these name different devices the
  // identifier is refused rather than one of them chosen.
  struct Reading {
    BlockDevice device;
    QString as;
  };
  QList<Reading> readings;
  // A device already found another way is not added again, so a kernel name that is also the same
  // device's label is not ambiguous.
  auto add = [&readings](const BlockDevice& d, const QString& as) {
    for (const Reading& r : readings)
      if (r.device.dev == d.dev) return;
    readings.append({d, as});
  };
  if (id.startsWith(QLatin1Char('/'))) {
    // cleanPath makes "/mnt/x/" match the mount point "/mnt/x".
    const QString path = QDir::cleanPath(id);
    std::optional<BlockDevice> top;
    bool mounted = false;
    for (const MountEntry& m : mounts) {
      if (m.mountPoint != path || m.root != QLatin1String("/")) continue;
      const dev_t dev = MountTable::blockDeviceOf(m);
      mounted = true;
      top = dev ? BlockDevices::byDev(dev) : std::nullopt;  // the last mount on a path is the one seen
    }
    if (top) add(*top, QStringLiteral("mount point"));
    // A path whose visible mount has no block device (tmpfs, for example) is refused outright
    // rather than tried as a name.
    if (mounted && !top) return {std::nullopt, QStringLiteral("Could not find disk: %1").arg(id)};
  } else if (const auto d = BlockDevices::byName(id)) {
    add(*d, QStringLiteral("device name"));
  }
  QList<BlockDevice> byUuid;
  // Every device is probed; one that cannot be opened has an empty UUID and never matches.
  for (const BlockDevice& d : BlockDevices::all()) {
    const QString uuid = BlockDevices::probe(d.node).uuid;
    // Compared without case, so "abcd-1234" matches "ABCD-1234".
    if (!uuid.isEmpty() && uuid.compare(id, Qt::CaseInsensitive) == 0) byUuid.append(d);
  }
  // Two devices with one UUID end the lookup at once, whatever else matched.
  if (byUuid.size() > 1) return single(id, byUuid, QStringLiteral("devices carry this UUID"));
  if (!byUuid.isEmpty()) add(byUuid.first(), QStringLiteral("UUID"));
  QList<BlockDevice> byVolumeName;
  for (const dev_t dev : mountedDevices(mounts)) {
    const auto d = BlockDevices::byDev(dev);
    if (!d) continue;
    // The label, the last part of the first mount point, or the device name; the loop below also
    // lets the last part of any other mount point of the device match.
    bool match = volumeName(*d, BlockDevices::probe(d->node), mounts) == id;
    for (const MountEntry& m : mountsOf(*d, mounts))
      if (m.mountPoint != QLatin1String("/") && QFileInfo(m.mountPoint).fileName() == id) match = true;
    if (match) byVolumeName.append(*d);
  }
  if (byVolumeName.size() > 1) return single(id, byVolumeName, QStringLiteral("mounted volumes have this name"));
  if (!byVolumeName.isEmpty()) add(byVolumeName.first(), QStringLiteral("volume name"));
  if (readings.isEmpty()) return {std::nullopt, QStringLiteral("Could not find disk: %1").arg(id)};
  if (readings.size() > 1) {
    QStringList names;
    // Names each reading, e.g. "loop7 by its device name and sdb1 by its volume name".
    for (const Reading& r : readings) names << QStringLiteral("%1 by its %2").arg(r.device.name, r.as);
    return {std::nullopt, QStringLiteral("%1 is ambiguous: it names %2; name the device instead")
                              .arg(id, names.join(QStringLiteral(" and ")))};
  }
  return {readings.first().device, {}};
}

QString fileSystemType(const VolumeProbe& p, const std::optional<MountEntry>& mount) {
  // The probe's type stands when the device was opened (even with nothing found), when a signature
  // was found, or when there is no mount; only an unopenable mounted device falls back to the
  // kernel's type, and a "fuse..." type gives empty.
  if (p.opened || !p.type.isEmpty() || !mount) return p.type;
  const QString& kernel = mount->fsType;
  if (kernel.startsWith(QLatin1String("fuse"))) return {};
  return kernel;
}

QVariantMap info(const BlockDevice& d, const QList<MountEntry>& mounts) {
  const auto m = mountOf(d, mounts);
  VolumeProbe p = BlockDevices::probe(d.node);
  p.type = fileSystemType(p, m);
  qint64 free = 0;
  if (m) {
    struct statvfs sv {};
    if (::statvfs(QFile::encodeName(m->mountPoint).constData(), &sv) == 0)
      free = qint64(sv.f_bavail) * qint64(sv.f_frsize);
  }
  QVariantMap r;
  r.insert("DeviceIdentifier", d.name);
  r.insert("DeviceNode", d.node);
  r.insert("WholeDisk", !d.isPartition);
  r.insert("ParentWholeDisk", d.wholeDisk);
  // Empty when there is neither a file system nor a mount, so a blank device does not take its
  // kernel name as a volume name.
  r.insert("VolumeName", p.type.isEmpty() && !m ? QString() : volumeName(d, p, mounts));
  r.insert("FilesystemName", BlockDevices::filesystemName(p));
  r.insert("FilesystemType", p.type);
  r.insert("MountPoint", m ? m->mountPoint : QString());
  r.insert("TotalSize", qint64(d.size));
  r.insert("FreeSpace", free);
  r.insert("BusProtocol", d.busProtocol);
  r.insert("Ejectable", d.ejectable());
  r.insert("Removable", d.removable);
  r.insert("SolidState", !d.rotational);
  // Writable only if the device is not read-only and no read-only mount covers it.
  r.insert("Writable", !d.readOnly && !(m && m->readOnly()));
  r.insert("VolumeUUID", p.uuid);
  // Why the verbs leave it alone (format, reformat, rename; eject for the whole disk), when they do.
  const QString refusal = DiskSafety::refusalFor(d, false, mounts);
  if (!refusal.isEmpty()) r.insert("Refusal", refusal);
  // true widens the check to the whole disk and every partition on it.
  const QString ejectRefusal = DiskSafety::refusalFor(d, true, mounts);
  if (!ejectRefusal.isEmpty()) r.insert("EjectRefusal", ejectRefusal);
  return r;
}

QVariantMap list(const QList<MountEntry>& mounts) {
  QVariantList allDisks, wholeDisks, volumes, disksAndPartitions;
  const QList<BlockDevice> devices = BlockDevices::all();
  auto describe = [&](const BlockDevice& d) {
    QVariantMap e;
    e.insert("DeviceIdentifier", d.name);
    e.insert("Size", qint64(d.size));
    // A disk with partitions is not probed for a file system; its content is its partition scheme.
    const VolumeProbe p = d.partitions.isEmpty() ? BlockDevices::probe(d.node) : VolumeProbe{};
    e.insert("Content", d.partitions.isEmpty() ? p.type : partitionScheme(d.node));
    if (!p.type.isEmpty()) {
      const QString name = volumeName(d, p, mounts);
      e.insert("VolumeName", name);
      if (p.uuid.size()) e.insert("VolumeUUID", p.uuid);
      if (const auto m = mountOf(d, mounts)) {
        e.insert("MountPoint", m->mountPoint);
        // Only a mounted device with a file-system type enters VolumesFromDisks.
        volumes.append(name);
      }
    }
    return e;
  };
  for (const BlockDevice& d : devices) {
    allDisks.append(d.name);
    if (d.isPartition) continue;
    wholeDisks.append(d.name);
    QVariantMap e = describe(d);
    if (!d.partitions.isEmpty()) {
      QVariantList parts;
      // Finds the disk's partitions by scanning the full list, which all() fills with each disk's
      // partitions.
      for (const BlockDevice& p : devices)
        if (p.isPartition && p.wholeDisk == d.name) parts.append(describe(p));
      e.insert("Partitions", parts);
    }
    disksAndPartitions.append(e);
  }
  return {{"AllDisks", allDisks},
          {"AllDisksAndPartitions", disksAndPartitions},
          {"VolumesFromDisks", volumes},
          {"WholeDisks", wholeDisks}};
}

}  // namespace DiskInfo
