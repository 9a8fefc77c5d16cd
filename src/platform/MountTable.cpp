/*
 * Parses the kernel's mountinfo text into MountEntry values and answers questions about them:
 * which block device backs a mount, the device's kernel name, and whether a device is mounted
 * where the system needs it. parse splits each line on blanks, finds the "-" separator and
 * unescapes the octal escapes in paths. current and fstabMountPoints() read the live files and
 * pass the bytes to the parsers. isSystemMountPoint combines a fixed list with the fstab's mount
 * points, leaving out those at or under volumesRoot.
 */
#include "MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

bool MountEntry::readOnly() const {
  // Only a whole "ro" option counts, so "rw,errors=remount-ro" is not read-only.
  return options.split(QLatin1Char(',')).contains(QLatin1String("ro"));
}

namespace MountTable {

QString unescape(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    const char c = field[i];
    // Needs three bytes after the backslash, and the digits must be 0-3 then 0-7 then 0-7;
    // otherwise the backslash is kept as an ordinary byte. "\040" gives (0<<6)|(4<<3)|0 = 32, a
    // blank.
    if (c == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
        out.append(char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
        i += 3;
        continue;
      }
    }
    out.append(c);
  }
  return QString::fromUtf8(out);
}

QList<MountEntry> parse(const QByteArray& mountinfo) {
  QList<MountEntry> out;
  for (const QByteArray& line : mountinfo.split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> f = line.split(' ');
    // id parent major:minor root mountpoint options [optional fields…] - fstype source superopts
    const qsizetype dash = f.indexOf(QByteArray("-"), 6);
    if (f.size() < 7 || dash < 0 || dash + 2 >= f.size()) continue;
    MountEntry e;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    e.mountId = f[0].toInt(&ok1);
    e.parentId = f[1].toInt(&ok2);
    const QList<QByteArray> mm = f[2].split(':');
    if (mm.size() != 2) continue;
    const unsigned maj = mm[0].toUInt(&ok3), min = mm[1].toUInt(&ok4);
    // A non-numeric id, parent or device number drops the line instead of recording zeros.
    if (!ok1 || !ok2 || !ok3 || !ok4) continue;
    e.dev = makedev(maj, min);
    e.root = unescape(f[3]);
    e.mountPoint = unescape(f[4]);
    e.options = QString::fromUtf8(f[5]);
    e.fsType = unescape(f[dash + 1]);
    e.source = unescape(f[dash + 2]);
    if (dash + 3 < f.size()) e.superOptions = QString::fromUtf8(f[dash + 3]);
    for (qsizetype i = 6; i < dash; ++i) {
      // Optional fields lie between the options and the dash: "shared:12" gives peerGroup 12.
      if (f[i].startsWith("shared:")) e.peerGroup = f[i].mid(7).toInt();
      else if (f[i].startsWith("master:")) e.masterGroup = f[i].mid(7).toInt();
    }
    out.append(e);
  }
  return out;
}

QList<MountEntry> current() {
  QFile f(QStringLiteral("/proc/self/mountinfo"));
  // mountinfo reports a size of 0, so read until the end rather than by size.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  return parse(f.readAll());
}

bool isPseudoFileSystem(const QString& t) {
  static const QStringList pseudo = {
      "proc",    "sysfs",      "devtmpfs", "devpts",  "tmpfs",    "ramfs",     "cgroup",
      "cgroup2", "cpuset",     "debugfs",  "tracefs", "securityfs", "pstore",  "bpf",
      "mqueue",  "hugetlbfs",  "configfs", "fusectl", "autofs",   "binfmt_misc", "efivarfs",
      "nsfs",    "rpc_pipefs", "selinuxfs", "overlay", "squashfs", "nfsd",     "sockfs",
      "pipefs",  "anon_inodefs"};
  return pseudo.contains(t);
}

dev_t blockDeviceOf(const MountEntry& e) {
  // A pseudo file system counts as having no block device, whatever its number says.
  if (isPseudoFileSystem(e.fsType)) return 0;
  if (major(e.dev) != 0) {
    const QString sys = QStringLiteral("/sys/dev/block/%1:%2").arg(major(e.dev)).arg(minor(e.dev));
    // A nonzero major is taken only when sysfs lists it as a block device; otherwise the source is
    // stat'ed when it is a path under /dev.
    if (QFileInfo::exists(sys)) return e.dev;
  }
  if (e.source.startsWith(QLatin1String("/dev/"))) {
    struct stat st {};
    if (::stat(QFile::encodeName(e.source).constData(), &st) == 0 && S_ISBLK(st.st_mode))
      return st.st_rdev;
  }
  return 0;
}

QString blockDeviceName(dev_t dev) {
  if (dev == 0) return {};
  const QString link = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(dev)).arg(minor(dev)))
                           .symLinkTarget();
  return link.isEmpty() ? QString() : QFileInfo(link).fileName();
}

bool isSystemMountPoint(const QString& mountPoint, const QStringList& fstabMountPoints) {
  static const QStringList system = {"/", "/boot", "/boot/efi", "/usr", "/var", "/home", "/opt", "/srv"};
  const QString mp = QDir::cleanPath(mountPoint);
  if (system.contains(mp)) return true;
  if (!fstabMountPoints.contains(mp)) return false;
  const QString root = volumesRoot();
  // The slash added to root keeps "/media2" from counting as under "/media".
  return mp != root && !mp.startsWith(root + QLatin1Char('/'));
}

QStringList fstabMountPoints(const QByteArray& fstab) {
  QStringList out;
  for (const QByteArray& raw : fstab.split('\n')) {
    const QByteArray line = raw.simplified();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> f = line.split(' ');
    // simplified collapses runs of blanks, so the mount point is field 1 and the type field 2;
    // swap, "none" and relative mount points are dropped.
    if (f.size() < 3 || f[2] == "swap" || f[1] == "none" || !f[1].startsWith('/')) continue;
    out << QDir::cleanPath(unescape(f[1]));
  }
  return out;
}

QStringList fstabMountPoints() {
  QFile f(QStringLiteral("/etc/fstab"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return fstabMountPoints(f.readAll());
}

bool holdsSystemMount(dev_t dev, const QList<MountEntry>& mounts, const QStringList& fstabMountPoints) {
  if (dev == 0) return false;
  // The file system's own number and its block device's: a FUSE mount has an anonymous number.
  QList<dev_t> ours{dev};
  // First gathers dev and the block devices of mounts whose own number is dev; any mount matching
  // one of those, directly or through its block device, at a system mount point answers true.
  for (const MountEntry& m : mounts)
    if (m.dev == dev)
      if (const dev_t block = blockDeviceOf(m); block && !ours.contains(block)) ours << block;
  for (const MountEntry& m : mounts)
    if ((ours.contains(m.dev) || ours.contains(blockDeviceOf(m))) && isSystemMountPoint(m.mountPoint, fstabMountPoints))
      return true;
  return false;
}

QString volumesRoot() {
  const QByteArray env = qgetenv("ORVELLE_VOLUMES_ROOT");
  const QString root = QDir::cleanPath(QString::fromLocal8Bit(env));
  // An unset, relative or "/" value falls back to "/media"; cleanPath turns "/tmp/v/" into
  // "/tmp/v".
  if (!env.isEmpty() && QDir::isAbsolutePath(root) && root != QLatin1String("/")) return root;
  return QStringLiteral("/media");
}

}  // namespace MountTable
