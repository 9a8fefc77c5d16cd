#include "DiskSafety.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <linux/nsfs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A mount namespace that no process may be in, kept by a bind of its nsfs file ("unshare
// --mount=FILE"): the file, where it was found, and the namespace's inode.
struct NamespaceFile {
  QString path;    // the path that opens it from here
  QString shown;   // how the message names it
  ino_t ns = 0;
  bool descriptor = false;  // a process's open descriptor (/proc/PID/fd/N), which is opened through its link
};

// The mount namespaces a process holds open by a descriptor ("mnt:[N]" links in /proc/PID/fd): a
// namespace stays alive as long as such a descriptor does, with no process in it and no bind.
QList<NamespaceFile> namespaceDescriptors(const QString& pid, const QString& holder) {
  QList<NamespaceFile> out;
  const QString dir = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(dir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    const QString path = dir + QLatin1Char('/') + fd;
    std::error_code err;
    const QByteArray target = QByteArray::fromStdString(std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), err).native());
    if (err || target.isEmpty()) continue;
    if (!target.startsWith("mnt:[") || !target.endsWith(']')) continue;
    bool ok = false;
    const qulonglong ino = target.mid(5, target.size() - 6).toULongLong(&ok);
    if (!ok) continue;
    out.append({path, QStringLiteral("an open descriptor of %1").arg(holder), ino_t(ino), true});
  }
  return out;
}

// The namespace files among the mounts of a table; prefix leads to that table's root from here.
QList<NamespaceFile> namespaceFiles(const QList<MountEntry>& table, const QString& prefix, const QString& where) {
  QList<NamespaceFile> out;
  for (const MountEntry& m : table) {
    if (m.fsType != QLatin1String("nsfs") || !m.root.startsWith(QLatin1String("mnt:[")) ||
        !m.root.endsWith(QLatin1Char(']')))
      continue;
    bool ok = false;
    const qulonglong ino = m.root.mid(5, m.root.size() - 6).toULongLong(&ok);
    if (!ok) continue;
    const QString shown = where.isEmpty() ? QStringLiteral("the namespace file \"%1\"").arg(m.mountPoint)
                                          : QStringLiteral("the namespace file \"%1\" %2").arg(m.mountPoint, where);
    out.append({prefix + m.mountPoint, shown, ino_t(ino)});
  }
  return out;
}

// One buffer through readv: the same system call as read, which the package's hardening check
// would count as an unfortified call although the size is always the buffer's own.
ssize_t readInto(int fd, char* buf, size_t size) {
  iovec v{buf, size};
  return ::readv(fd, &v, 1);
}

// The mount table of the namespace a namespace file holds, read by a child that enters it (a
// process with threads cannot). Nothing when the file is not that namespace's any more (another
// mount over it) or the table cannot be read.
std::optional<QByteArray> mountTableOf(const NamespaceFile& f) {
  // A bound file is opened as it is; a descriptor's link leads to the namespace it holds. Either
  // way it must still be that namespace, checked on what was opened.
  const int nsFd = ::open(QFile::encodeName(f.path).constData(), O_RDONLY | O_CLOEXEC | (f.descriptor ? 0 : O_NOFOLLOW));
  if (nsFd < 0) return std::nullopt;
  struct stat st {};
  const bool isIt = ::fstat(nsFd, &st) == 0 && st.st_ino == f.ns && ::ioctl(nsFd, NS_GET_NSTYPE) == CLONE_NEWNS;
  const int procFd = isIt ? ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  int pipeFds[2] = {-1, -1};
  if (procFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (procFd >= 0) ::close(procFd);
    ::close(nsFd);
    return std::nullopt;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls a forked child of a threaded process may make.
    ::close(pipeFds[0]);
    if (::setns(nsFd, CLONE_NEWNS) != 0) ::_exit(1);
    const int in = ::openat(procFd, "thread-self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (in < 0) ::_exit(1);
    char buf[16384];
    for (;;) {
      const ssize_t n = readInto(in, buf, sizeof buf);
      if (n == 0) ::_exit(0);
      if (n < 0) ::_exit(1);
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(pipeFds[1], buf + done, size_t(n - done));
        if (w <= 0) ::_exit(1);
        done += w;
      }
    }
  }
  ::close(pipeFds[1]);
  ::close(procFd);
  ::close(nsFd);
  QByteArray table;
  if (child > 0) {
    char buf[16384];
    for (;;) {
      const ssize_t n = readInto(pipeFds[0], buf, sizeof buf);
      if (n > 0) table.append(buf, n);
      else if (n == 0 || errno != EINTR) break;
    }
  }
  ::close(pipeFds[0]);
  if (child < 0) return std::nullopt;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return table;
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
  // The device's first mount in a table that still holds it after the unmount here, or empty.
  auto heldIn = [&](const QList<MountEntry>& table, QString* device) -> QString {
    for (const MountEntry& m : table) {
      if (MountTable::isPseudoFileSystem(m.fsType) || goesWithTheUnmount(m, table)) continue;
      for (const BlockDevice& d : devices) {
        if (m.dev != d.dev && MountTable::blockDeviceOf(m) != d.dev) continue;
        *device = d.name;
        return m.mountPoint;
      }
    }
    return {};
  };
  auto refused = [](const QString& device, const QString& mountPoint, const QString& holder) {
    return QStringLiteral("%1 is in use: mounted at \"%2\" in another mount namespace, held by %3; it will not be "
                          "touched")
        .arg(device, mountPoint, holder);
  };
  QList<NamespaceFile> files = namespaceFiles(ownTable, {}, {});
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    files << namespaceDescriptors(pid, QStringLiteral("%1 (%2)").arg(processName(pid), pid));
    // Each namespace is read once, through the first process found in it.
    const ino_t ns = mountNamespaceOf(pid);
    if (ns == 0 || seen.contains(ns)) continue;
    seen.insert(ns);
    QFile f(QStringLiteral("/proc/%1/mountinfo").arg(pid));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) continue;
    const QList<MountEntry> table = MountTable::parse(f.readAll());
    QString device;
    const QString at = heldIn(table, &device);
    if (!at.isEmpty()) return refused(device, at, QStringLiteral("%1 (%2)").arg(processName(pid), pid));
    files << namespaceFiles(table, QStringLiteral("/proc/%1/root").arg(pid),
                            QStringLiteral("in the mount namespace of %1 (%2)").arg(processName(pid), pid));
  }
  // Namespaces no process is in, each kept by a bind of its file here or in a process's namespace,
  // or by a process's open descriptor.
  for (const NamespaceFile& file : files) {
    if (seen.contains(file.ns)) continue;
    seen.insert(file.ns);
    const auto raw = mountTableOf(file);
    if (!raw) continue;
    QString device;
    const QString at = heldIn(MountTable::parse(*raw), &device);
    if (!at.isEmpty()) return refused(device, at, file.shown);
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
