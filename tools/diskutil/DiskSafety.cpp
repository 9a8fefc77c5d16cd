#include "DiskSafety.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/stat.h>

namespace DiskSafety {

bool isBootPartitionType(const QString& type) {
  const QString t = type.trimmed().toLower();
  return t == QLatin1String("0xef") || t == QLatin1String("c12a7328-f81f-11d2-ba4b-00a0c93ec93b") ||
         t == QLatin1String("21686148-6449-6e6f-744e-656564454649");
}

QString refusal(const QList<DeviceUse>& devices, const QList<MountEntry>& mounts,
                const QList<dev_t>& swap, const QStringList& fstabMountPoints) {
  for (const DeviceUse& d : devices) {
    for (const MountEntry& m : mounts) {
      if (MountTable::isPseudoFileSystem(m.fsType)) continue;
      if (m.dev != d.dev && MountTable::blockDeviceOf(m) != d.dev) continue;
      if (MountTable::isSystemMountPoint(m.mountPoint, fstabMountPoints))
        return QStringLiteral("%1 holds \"%2\", which the system needs; it will not be touched")
            .arg(d.name, m.mountPoint);
    }
    if (isBootPartitionType(d.partitionType))
      return QStringLiteral("%1 is a partition the computer starts from; it will not be touched").arg(d.name);
    if (swap.contains(d.dev))
      return QStringLiteral("%1 is in use as swap; it will not be touched").arg(d.name);
    if (!d.holders.isEmpty())
      return QStringLiteral("%1 is in use by %2; it will not be touched").arg(d.name, d.holders.join(", "));
  }
  return {};
}

namespace {
DeviceUse useOf(const BlockDevice& d) {
  return {d.name, d.dev, d.holders, d.isPartition ? BlockDevices::partitionType(d.node) : QString()};
}
}  // namespace

QString refusalFor(const BlockDevice& d, bool wholeDisk, const QList<MountEntry>& mounts) {
  QList<DeviceUse> uses;
  if (wholeDisk) {
    const auto whole = d.isPartition ? BlockDevices::byName(d.wholeDisk) : std::optional<BlockDevice>(d);
    if (!whole) return QStringLiteral("Could not find disk: %1").arg(d.wholeDisk);
    uses << useOf(*whole);
    for (const QString& p : whole->partitions)
      if (const auto part = BlockDevices::byName(p)) uses << useOf(*part);
  } else {
    uses << useOf(d);
  }
  return refusal(uses, mounts, activeSwap(), MountTable::fstabMountPoints());
}

namespace {
// The inode of a process's mount namespace; 0 when it cannot be read (the process is gone).
ino_t mountNamespaceOf(const QString& pid) {
  struct stat st {};
  if (::stat(QFile::encodeName(QStringLiteral("/proc/%1/ns/mnt").arg(pid)).constData(), &st) != 0) return 0;
  return st.st_ino;
}

QString processName(const QString& pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  return comm.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                                                 : QString();
}
}  // namespace

QString mountedElsewhere(const QList<BlockDevice>& devices) {
  if (devices.isEmpty()) return {};
  const ino_t own = mountNamespaceOf(QStringLiteral("self"));
  QSet<ino_t> seen{own};
  // Another namespace's copy goes when the mount here is unmounted only where the unmount reaches
  // it: the copy is a peer or a slave of the mount here, and its parent of the mount's parent (as
  // the namespaces of services and sandboxes on a shared root are). Such a copy holds nothing.
  QSet<int> ownGroups, ownParentGroups;
  const QList<MountEntry> ownTable = MountTable::current();
  for (const MountEntry& m : ownTable) {
    if (m.peerGroup == 0) continue;
    for (const BlockDevice& d : devices) {
      if (m.dev != d.dev && MountTable::blockDeviceOf(m) != d.dev) continue;
      ownGroups.insert(m.peerGroup);
      for (const MountEntry& parent : ownTable)
        if (parent.mountId == m.parentId && parent.peerGroup != 0) ownParentGroups.insert(parent.peerGroup);
    }
  }
  auto goesWithTheUnmount = [&](const MountEntry& m, const QList<MountEntry>& table) {
    if (!ownGroups.contains(m.peerGroup) && !ownGroups.contains(m.masterGroup)) return false;
    for (const MountEntry& parent : table)
      if (parent.mountId == m.parentId)
        return ownParentGroups.contains(parent.peerGroup) || ownParentGroups.contains(parent.masterGroup);
    return false;
  };
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    // Each namespace is read once, through the first process found in it.
    const ino_t ns = mountNamespaceOf(pid);
    if (ns == 0 || seen.contains(ns)) continue;
    seen.insert(ns);
    QFile f(QStringLiteral("/proc/%1/mountinfo").arg(pid));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) continue;
    const QList<MountEntry> table = MountTable::parse(f.readAll());
    for (const MountEntry& m : table) {
      if (MountTable::isPseudoFileSystem(m.fsType) || goesWithTheUnmount(m, table)) continue;
      for (const BlockDevice& d : devices) {
        if (m.dev != d.dev && MountTable::blockDeviceOf(m) != d.dev) continue;
        return QStringLiteral("%1 is in use: mounted at \"%2\" in another mount namespace, held by %3 (%4); it "
                              "will not be touched")
            .arg(d.name, m.mountPoint, processName(pid), pid);
      }
    }
  }
  return {};
}

QList<dev_t> activeSwap() {
  QList<dev_t> out;
  QFile f(QStringLiteral("/proc/swaps"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return out;
  const QList<QByteArray> lines = f.readAll().split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray name = lines[i].simplified().split(' ').value(0);
    if (name.isEmpty()) continue;
    struct stat st {};
    const QByteArray path = QFile::encodeName(MountTable::unescape(name));
    if (::stat(path.constData(), &st) == 0 && S_ISBLK(st.st_mode)) out.append(st.st_rdev);
  }
  return out;
}

}  // namespace DiskSafety
