/*
 * Describes block devices for the diskutil tool from sysfs, and their signatures through libblkid.
 * byName does the core work, turning a kernel name into a BlockDevice from files under
 * /sys/class/block. byDev resolves a device number through /sys/dev/block, and all walks
 * /sys/block to list whole disks, each followed by its partitions. probe and partitionType open
 * the device node itself, so they need permission to read it; filesystemName turns probe types
 * into the names the tool prints.
 */
#include "BlockDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Ends in a slash because names and file names are appended directly.
const QString kClass = QStringLiteral("/sys/class/block/");

// A missing or unreadable file gives an empty array, which is never equal to "1" and parses as 0.
QByteArray readSys(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().trimmed();
}

// No slash is allowed and the first character must be a letter or digit, so a name always stays
// one entry inside /sys/class/block.
bool validName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._:+-]*$"));
  return re.match(name).hasMatch();
}

// The order of tests matters: a loop device is a disk image wherever it sits, and a USB path wins
// over the nvme and mmcblk names, so a card reader on USB reports USB.
QString busOf(const QString& whole) {
  // The canonical path of the sysfs link spells out the bus chain the device hangs from.
  const QString path = QFileInfo(kClass + whole).canonicalFilePath();
  if (whole.startsWith(QLatin1String("loop"))) return QStringLiteral("Disk Image");
  if (path.contains(QLatin1String("/usb"))) return QStringLiteral("USB");
  if (whole.startsWith(QLatin1String("nvme"))) return QStringLiteral("PCI-Express");
  if (whole.startsWith(QLatin1String("mmcblk"))) return QStringLiteral("Secure Digital");
  if (path.contains(QLatin1String("/ata"))) return QStringLiteral("SATA");
  if (path.contains(QLatin1String("/virtio")) || path.contains(QLatin1String("/virtual/")))
    return QStringLiteral("Virtual Interface");
  if (path.contains(QLatin1String("/host"))) return QStringLiteral("SCSI");
  return QStringLiteral("Unknown");
}

}  // namespace

bool BlockDevice::ejectable() const {
  return removable || isLoop() || busProtocol == QLatin1String("USB") ||
         busProtocol == QLatin1String("Secure Digital");
}

namespace BlockDevices {

QStringList loopsBuiltOn(dev_t dev) {
  QStringList out;
  // Device number 0 stands for no device and matches nothing.
  if (dev == 0) return out;
  const QDir sys(QStringLiteral("/sys/block"));
  for (const QString& name : sys.entryList({QStringLiteral("loop*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
    QFile f(sys.filePath(name) + QStringLiteral("/loop/backing_file"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QString backing = QString::fromLocal8Bit(f.readAll()).trimmed();
    if (backing.endsWith(QLatin1String(" (deleted)"))) continue;  // a removed file: on nothing now
    struct stat st {};
    if (::stat(QFile::encodeName(backing).constData(), &st) != 0) continue;
    // Matches a loop whose backing file is this device's node (st_rdev) or a file on a file system
    // on this device (st_dev), e.g. an image file kept on a mounted sdb1.
    if ((S_ISBLK(st.st_mode) && st.st_rdev == dev) || st.st_dev == dev) out << name;
  }
  return out;
}

std::optional<BlockDevice> byName(const QString& name) {
  if (!validName(name)) return std::nullopt;
  const QString dir = kClass + name + QLatin1Char('/');
  // The dev file holds "major:minor", e.g. "7:3"; anything else means no such device.
  const QList<QByteArray> mm = readSys(dir + "dev").split(':');
  if (mm.size() != 2) return std::nullopt;
  BlockDevice d;
  d.name = name;
  d.node = QStringLiteral("/dev/") + name;
  d.dev = makedev(mm[0].toUInt(), mm[1].toUInt());
  // sysfs counts size in 512-byte units whatever the sector size, so 2048 gives 1048576 bytes.
  d.size = readSys(dir + "size").toULongLong() * 512;
  d.isPartition = QFileInfo::exists(dir + "partition");
  // A partition's canonical sysfs folder sits inside its disk's folder, so the parent folder's
  // name is the whole disk, e.g. .../sda/sda1 gives sda.
  d.wholeDisk = d.isPartition ? QFileInfo(QFileInfo(kClass + name).canonicalFilePath()).dir().dirName() : name;
  const QString wdir = kClass + d.wholeDisk + QLatin1Char('/');
  // removable and rotational come from the whole disk; ro is read for the device itself.
  d.removable = readSys(wdir + "removable") == "1";
  d.readOnly = readSys(dir + "ro") == "1";
  d.rotational = readSys(wdir + "queue/rotational") == "1";
  d.busProtocol = busOf(d.wholeDisk);
  d.holders = QDir(dir + "holders").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  // A loop device set up on this device, or on a file of a file system on it, shows in no holders
  // folder: its backing file says so.
  for (const QString& loop : loopsBuiltOn(d.dev))
    if (loop != d.name && !d.holders.contains(loop)) d.holders << loop;
  if (!d.isPartition) {
    // Subfolders that hold a partition file are this disk's partitions, taken in name order.
    for (const QString& e : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
      if (QFileInfo::exists(dir + e + "/partition")) d.partitions.append(e);
  }
  return d;
}

std::optional<BlockDevice> byDev(dev_t dev) {
  const QString link =
      QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev))).symLinkTarget();
  if (link.isEmpty()) return std::nullopt;
  return byName(QFileInfo(link).fileName());
}

QList<BlockDevice> all() {
  QList<BlockDevice> out;
  const QStringList names = QDir(QStringLiteral("/sys/block")).entryList(
      QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  for (const QString& n : names) {
    const auto whole = byName(n);
    // Names byName rejects and idle devices of size 0 are both left out.
    if (!whole || whole->size == 0) continue;
    out.append(*whole);
    // byName fills partitions only for a whole disk, so each disk's partitions follow it directly.
    for (const QString& p : whole->partitions)
      if (const auto part = byName(p)) out.append(*part);
  }
  return out;
}

VolumeProbe probe(const QString& node) {
  VolumeProbe r;
  // On failure opened stays false and every field stays empty.
  blkid_probe pr = blkid_new_probe_from_filename(QFile::encodeName(node).constData());
  if (!pr) return r;
  r.opened = true;
  blkid_probe_enable_superblocks(pr, 1);
  blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE |
                                            BLKID_SUBLKS_VERSION);
  // safeprobe returns 0 only for one unambiguous signature; when nothing is found or the result is
  // ambiguous, the type, label, UUID and version stay empty.
  if (blkid_do_safeprobe(pr) == 0) {
    auto value = [pr](const char* key) {
      const char* v = nullptr;
      size_t len = 0;
      if (blkid_probe_lookup_value(pr, key, &v, &len) != 0 || !v) return QString();
      // qstrnlen keeps the string from running past len bytes and stops at the first NUL.
      return QString::fromUtf8(v, qsizetype(qstrnlen(v, len)));
    };
    r.type = value("TYPE");
    r.label = value("LABEL");
    r.uuid = value("UUID");
    r.version = value("VERSION");
  }
  blkid_free_probe(pr);
  return r;
}

QString partitionType(const QString& node) {
  blkid_probe pr = blkid_new_probe_from_filename(QFile::encodeName(node).constData());
  if (!pr) return {};
  // Superblocks are off and partitions on, so only the partition entry values are looked up.
  blkid_probe_enable_superblocks(pr, 0);
  blkid_probe_enable_partitions(pr, 1);
  blkid_probe_set_partitions_flags(pr, BLKID_PARTS_ENTRY_DETAILS);
  QString type;
  if (blkid_do_safeprobe(pr) == 0) {
    const char* v = nullptr;
    size_t len = 0;
    if (blkid_probe_lookup_value(pr, "PART_ENTRY_TYPE", &v, &len) == 0 && v)
      type = QString::fromUtf8(v, qsizetype(qstrnlen(v, len)));
  }
  blkid_free_probe(pr);
  return type;
}

QString filesystemName(const VolumeProbe& p) {
  if (p.type == QLatin1String("exfat")) return QStringLiteral("ExFAT");
  if (p.type == QLatin1String("vfat")) {
    // A FAT version such as "FAT32" gives "MS-DOS FAT32"; without one it is plain "MS-DOS FAT".
    if (p.version.startsWith(QLatin1String("FAT"))) return QStringLiteral("MS-DOS ") + p.version;
    return QStringLiteral("MS-DOS FAT");
  }
  if (p.type == QLatin1String("hfsplus")) return QStringLiteral("Journaled HFS+");
  if (p.type == QLatin1String("ntfs") || p.type == QLatin1String("ntfs3")) return QStringLiteral("NTFS");
  // Any other type is passed on as it is, e.g. "ext4", or empty when nothing was found.
  return p.type;
}

}  // namespace BlockDevices
