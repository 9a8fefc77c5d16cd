#include "VolumeOps.h"

#include "CommandRunner.h"
#include "DiskInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VolumeOps {

namespace {

// File-system programs come from the system's own folders, never from PATH: this runs as root.
QString systemTool(const QString& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const QString p = QString::fromLatin1(dir) + name;
    if (QFileInfo(p).isExecutable()) return p;
  }
  return {};
}

bool runTool(const QString& name, const QStringList& args, QString* error) {
  const QString program = systemTool(name);
  if (program.isEmpty()) {
    *error = QStringLiteral("%1 is not installed").arg(name);
    return false;
  }
  const CommandResult r = CommandRunner::run(program, args, {}, 10 * 60 * 1000);
  if (!r.ok) *error = r.report();
  return r.ok;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

bool isDirectlyInVolumesRoot(const QString& path) {
  return QFileInfo(path).dir().path() == QDir::cleanPath(MountTable::volumesRoot());
}

}  // namespace

Kind kindOf(const VolumeProbe& p) {
  if (p.type == QLatin1String("exfat")) return Kind::ExFAT;
  if (p.type == QLatin1String("vfat")) {
    if (p.version == QLatin1String("FAT12")) return Kind::FAT12;
    if (p.version == QLatin1String("FAT16")) return Kind::FAT16;
    return Kind::FAT32;
  }
  if (p.type == QLatin1String("ext2")) return Kind::Ext2;
  if (p.type == QLatin1String("ext3")) return Kind::Ext3;
  if (p.type == QLatin1String("ext4")) return Kind::Ext4;
  return Kind::None;
}

DiskSafety::LabelKind labelKind(Kind k) {
  switch (k) {
    case Kind::ExFAT: return DiskSafety::LabelKind::ExFAT;
    case Kind::FAT12:
    case Kind::FAT16:
    case Kind::FAT32: return DiskSafety::LabelKind::FAT;
    default: return DiskSafety::LabelKind::Ext;
  }
}

QString kindName(Kind k) {
  switch (k) {
    case Kind::ExFAT: return QStringLiteral("ExFAT");
    case Kind::FAT12: return QStringLiteral("MS-DOS FAT12");
    case Kind::FAT16: return QStringLiteral("MS-DOS FAT16");
    case Kind::FAT32: return QStringLiteral("MS-DOS FAT32");
    case Kind::Ext2: return QStringLiteral("ext2");
    case Kind::Ext3: return QStringLiteral("ext3");
    case Kind::Ext4: return QStringLiteral("ext4");
    case Kind::None: break;
  }
  return {};
}

Place placeOf(const MountEntry& m, const QStringList& helperOptions) {
  const QStringList own = m.options.split(QLatin1Char(','));
  Place p;
  p.mountPoint = m.mountPoint;
  p.readOnly = own.contains(QLatin1String("ro"));
  p.fileSystemReadOnly = m.superOptions.split(QLatin1Char(',')).contains(QLatin1String("ro"));
  if (own.contains(QLatin1String("nosuid"))) p.flags |= MS_NOSUID;
  if (own.contains(QLatin1String("nodev"))) p.flags |= MS_NODEV;
  if (own.contains(QLatin1String("noexec"))) p.flags |= MS_NOEXEC;
  // The table names no atime option for strict access times.
  p.atime = own.contains(QLatin1String("noatime"))    ? MS_NOATIME
            : own.contains(QLatin1String("relatime")) ? MS_RELATIME
                                                      : MS_STRICTATIME;
  if (own.contains(QLatin1String("nodiratime"))) p.atime |= MS_NODIRATIME;
  if (m.fsType.startsWith(QLatin1String("fuse"))) {
    // The table shows only what FUSE itself keeps (user_id, group_id: the helper's own, root's);
    // the file system's options are the helper's.
    p.fuse = true;
    p.fsOptions = helperOptions;
  } else {
    // Read-only is the place's and the file system's flag, set apart; a security module's marker
    // is no option a driver takes.
    for (const QString& o : m.superOptions.split(QLatin1Char(','), Qt::SkipEmptyParts))
      if (o != QLatin1String("rw") && o != QLatin1String("ro") && o != QLatin1String("seclabel")) p.fsOptions << o;
  }
  return p;
}

namespace {
bool allOf(const QString& s, const char* digits) {
  if (s.isEmpty() || s.size() > 10) return false;
  for (const QChar c : s)
    if (c.unicode() == 0 || c.unicode() > 127 || !std::strchr(digits, char(c.unicode()))) return false;
  return true;
}

// An option that says who owns the files, with a value of the right form: a decimal id, an octal
// mask.
bool isOwnerOption(const QString& o) {
  const qsizetype eq = o.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  const QString key = o.left(eq), value = o.mid(eq + 1);
  if (key == QLatin1String("uid") || key == QLatin1String("gid")) return allOf(value, "0123456789");
  if (key == QLatin1String("umask") || key == QLatin1String("dmask") || key == QLatin1String("fmask"))
    return value.size() <= 4 && allOf(value, "01234567");
  return false;
}

// The device numbers of the block devices a process holds open.
bool holdsDevice(const QString& pid, dev_t dev) {
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    struct stat st {};
    if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev)
      return true;
  }
  return false;
}
}  // namespace

QStringList ownerOptions(const QStringList& fsOptions) {
  QStringList out;
  for (const QString& o : fsOptions)
    if (isOwnerOption(o)) out << o;
  return out;
}

QStringList fuseHelperOptions(const BlockDevice& d) {
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    // Only a helper root started speaks for the volume, and only the exFAT one, whose options
    // are known here.
    struct stat st {};
    if (::stat(QFile::encodeName(QStringLiteral("/proc/") + pid).constData(), &st) != 0 || st.st_uid != 0) continue;
    const QString exe = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
    if (exe != QLatin1String("mount.exfat-fuse") && exe != QLatin1String("exfat-fuse")) continue;
    if (!holdsDevice(pid, d.dev)) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) continue;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    QStringList given;
    for (qsizetype i = 1; i < args.size(); ++i) {
      if (args[i] == "-o" && i + 1 < args.size())
        given << QString::fromLocal8Bit(args[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
      else if (args[i].startsWith("-o"))
        given << QString::fromLocal8Bit(args[i].mid(2)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    QStringList out;
    for (const QString& o : given)
      if ((isOwnerOption(o) || o == QLatin1String("allow_other") || o == QLatin1String("default_permissions")) &&
          !out.contains(o))
        out << o;
    return out;
  }
  return {};
}

bool deviceReadOnly(const BlockDevice& d) {
  const int fd = ::open(QFile::encodeName(d.node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int ro = 0;
  const bool yes = ::ioctl(fd, BLKROGET, &ro) == 0 && ro != 0;
  ::close(fd);
  return yes;
}

Place newPlace(const QString& mountPoint) {
  Place p;
  p.mountPoint = mountPoint;
  p.flags = MS_NOSUID | MS_NODEV;
  return p;
}

bool unmountAll(const BlockDevice& d, bool removeEmptyDirs, QList<Place>* unmounted, QString* error) {
  const QList<MountEntry> mounts = DiskInfo::mountsOf(d, MountTable::current());
  // A FUSE helper's options are read while it still serves the device.
  QStringList helper;
  for (const MountEntry& m : mounts)
    if (m.fsType.startsWith(QLatin1String("fuse"))) {
      helper = fuseHelperOptions(d);
      break;
    }
  for (qsizetype i = mounts.size() - 1; i >= 0; --i) {
    const QString mp = mounts[i].mountPoint;
    // A volume is often busy for a moment only (a desktop service or a scan looking at it), so a
    // busy volume is asked again for a few seconds before the verb gives up.
    int rc = -1;
    for (int attempt = 0; attempt < 50; ++attempt) {
      rc = ::umount2(QFile::encodeName(mp).constData(), UMOUNT_NOFOLLOW);
      if (rc == 0 || errno != EBUSY) break;
      ::usleep(100000);
    }
    if (rc != 0) {
      *error = QStringLiteral("Could not unmount %1: %2").arg(mp, errnoText(errno));
      return false;
    }
    if (unmounted) unmounted->prepend(placeOf(mounts[i], helper));
    if (removeEmptyDirs && isDirectlyInVolumesRoot(mp)) ::rmdir(QFile::encodeName(mp).constData());
  }
  return true;
}

namespace {
// The processes that hold a device open, as "name (pid)", for a message.
QStringList holdersOf(const BlockDevice& d) {
  QStringList out;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
      struct stat st {};
      if (::stat(QFile::encodeName(fd.absoluteFilePath()).constData(), &st) != 0) continue;
      if (!S_ISBLK(st.st_mode) || st.st_rdev != d.dev) continue;
      QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
      const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
      out << QStringLiteral("%1 (%2)").arg(name, pid);
      break;
    }
  }
  return out;
}
}  // namespace

bool waitUntilFree(const BlockDevice& d, QString* error) {
  const QByteArray node = QFile::encodeName(d.node);
  // A FUSE file system lets go of its device only once its process has written everything out
  // and ended, after the unmount returned; on a busy machine that takes a while.
  for (int i = 0; i < 300; ++i) {
    const int fd = ::open(node.constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (errno != EBUSY) {
      *error = QStringLiteral("Could not open %1: %2").arg(d.node, errnoText(errno));
      return false;
    }
    QThread::msleep(100);
  }
  const QStringList holders = holdersOf(d);
  *error = holders.isEmpty() ? QStringLiteral("%1 is still in use").arg(d.node)
                             : QStringLiteral("%1 is still in use by %2").arg(d.node, holders.join(QStringLiteral(", ")));
  return false;
}

bool makeFileSystem(Kind k, const QString& label, const BlockDevice& d, QString* error, const QString& rootOwner) {
  QStringList args;
  QString tool;
  switch (k) {
    case Kind::ExFAT:
      tool = QStringLiteral("mkfs.exfat");
      if (!label.isEmpty()) args << "-L" << label;
      break;
    case Kind::FAT12:
    case Kind::FAT16:
    case Kind::FAT32:
      tool = QStringLiteral("mkfs.fat");
      args << "-F" << (k == Kind::FAT12 ? "12" : k == Kind::FAT16 ? "16" : "32");
      if (!label.isEmpty()) args << "-n" << label;
      break;
    case Kind::Ext2:
    case Kind::Ext3:
    case Kind::Ext4:
      tool = QStringLiteral("mkfs.") + kindName(k);
      // -F once: the device is not a partition of a disk; a mounted device still stops it.
      args << "-q" << "-F";
      if (!label.isEmpty()) args << "-L" << label;
      if (!rootOwner.isEmpty()) args << "-E" << QStringLiteral("root_owner=") + rootOwner;
      break;
    case Kind::None:
      *error = QStringLiteral("No such file system");
      return false;
  }
  args << "--" << d.node;
  return runTool(tool, args, error);
}

bool overwrite(const BlockDevice& d, int passes, const std::function<void(const Overwritten&)>& progress,
               const std::atomic<bool>& stop, Overwritten* how, QString* error) {
  *how = {};
  how->passes = passes;
  const int fd = ::open(QFile::encodeName(d.node).constData(), O_WRONLY | O_EXCL | O_CLOEXEC);
  if (fd < 0) {
    *error = QStringLiteral("Could not open %1: %2").arg(d.node, errnoText(errno));
    return false;
  }
  quint64 size = 0;
  if (::ioctl(fd, BLKGETSIZE64, &size) != 0) {
    *error = QStringLiteral("Could not read the size of %1: %2").arg(d.node, errnoText(errno));
    ::close(fd);
    return false;
  }
  how->size = size;
  constexpr size_t kChunk = 4 << 20;
  QByteArray buffer(qsizetype(kChunk), '\0');
  bool ok = true;
  for (int pass = 1; pass <= passes && ok; ++pass) {
    how->pass = pass;
    how->done = 0;
    if (pass < passes) {
      for (size_t at = 0; at < kChunk;) {
        const ssize_t n = ::getrandom(buffer.data() + at, kChunk - at, 0);
        if (n > 0) at += size_t(n);
        else if (errno != EINTR) break;
      }
    } else {
      buffer.fill('\0');
    }
    progress(*how);
    quint64 reported = 0;
    while (how->done < size) {
      if (stop.load()) {
        *error = QStringLiteral("Overwrite stopped");
        ok = false;
        break;
      }
      const size_t want = size_t(std::min<quint64>(kChunk, size - how->done));
      const ssize_t n = ::pwrite(fd, buffer.constData(), want, off_t(how->done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *error = QStringLiteral("Could not write %1: %2").arg(d.node, n < 0 ? errnoText(errno) : QStringLiteral("no room"));
        ok = false;
        break;
      }
      how->touched = true;
      how->done += quint64(n);
      how->total += quint64(n);
      // What is counted as done must be on the device: flushed every 16 MiB and at the end.
      if (how->done - reported >= (16u << 20) || how->done == size) {
        if (::fdatasync(fd) != 0) {
          *error = QStringLiteral("Could not write %1: %2").arg(d.node, errnoText(errno));
          ok = false;
          break;
        }
        reported = how->done;
        progress(*how);
      }
    }
    if (!ok) {
      // Only what was flushed counts.
      how->total -= how->done - reported;
      how->done = reported;
    }
  }
  if (::close(fd) != 0 && ok) {
    *error = QStringLiteral("Could not write %1: %2").arg(d.node, errnoText(errno));
    ok = false;
  }
  return ok;
}

bool setLabel(Kind k, const QString& label, const BlockDevice& d, QString* error) {
  switch (k) {
    // The label goes where no option parser can take it for a flag ("-x" is a valid name).
    case Kind::ExFAT: return runTool("tune.exfat", {"-L", label, "--", d.node}, error);
    case Kind::FAT12:
    case Kind::FAT16:
    case Kind::FAT32: return runTool("fatlabel", {"--", d.node, label}, error);
    case Kind::Ext2:
    case Kind::Ext3:
    case Kind::Ext4: return runTool("e2label", {d.node, label}, error);
    case Kind::None: break;
  }
  *error = QStringLiteral("Volumes of this kind cannot be renamed here");
  return false;
}

namespace {

bool isMountedAt(const BlockDevice& d, const QString& mountPoint) {
  for (const MountEntry& m : DiskInfo::mountsOf(d, MountTable::current()))
    if (m.mountPoint == QDir::cleanPath(mountPoint)) return true;
  return false;
}

// A place is mounted on through a descriptor of its folder reached with no symbolic link on the
// way: a place in a folder its user can change (a volume the user had mounted in their home) must
// not become a link that puts the volume over a system folder between our check and the mount.
class MountTarget {
 public:
  explicit MountTarget(const QString& mountPoint) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    fd_ = int(::syscall(SYS_openat2, AT_FDCWD, QFile::encodeName(mountPoint).constData(), &how, sizeof how));
    if (fd_ < 0) error_ = errno;
  }
  ~MountTarget() {
    if (fd_ >= 0) ::close(fd_);
  }
  MountTarget(const MountTarget&) = delete;
  MountTarget& operator=(const MountTarget&) = delete;
  bool ok() const { return fd_ >= 0; }
  QString why() const {
    return error_ == ELOOP ? QStringLiteral("a folder on the way is a symbolic link") : errnoText(error_);
  }
  // What mount(2) takes: the folder held, not its path.
  QByteArray path() const { return "/proc/self/fd/" + QByteArray::number(fd_); }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// The device's own mount at one place: read-only, nosuid, nodev and noexec as the place asks, with
// the file system's own options. A kernel driver gets them as mount data; options a FUSE helper
// took reach a kernel driver only as far as both take them (who owns the files), and the other way
// round.
bool mountDevice(Kind k, const BlockDevice& d, const Place& place, const QByteArray& dst, QString* error) {
  const QByteArray src = QFile::encodeName(d.node);
  const unsigned long flags = place.flags | place.atime | (place.readOnly ? MS_RDONLY : 0);
  const QByteArray kernelData =
      (place.fuse ? ownerOptions(place.fsOptions) : place.fsOptions).join(QLatin1Char(',')).toLocal8Bit();
  const char* data = kernelData.isEmpty() ? nullptr : kernelData.constData();
  bool done = false;
  switch (k) {
    case Kind::ExFAT:
      if (::mount(src.constData(), dst.constData(), "exfat", flags, data) == 0) {
        done = true;
      } else if (errno == ENODEV) {
        // The helper opens the device read-only only when asked to; its other flags are set on
        // the mount afterwards, as it leaves some of them out.
        QStringList options{place.readOnly ? QStringLiteral("ro") : QStringLiteral("rw")};
        if (place.flags & MS_NOSUID) options << QStringLiteral("nosuid");
        if (place.flags & MS_NODEV) options << QStringLiteral("nodev");
        if (place.flags & MS_NOEXEC) options << QStringLiteral("noexec");
        options << (place.fuse ? place.fsOptions : ownerOptions(place.fsOptions));
        if (!runTool("mount.exfat-fuse", {"-o", options.join(QLatin1Char(',')), d.node, place.mountPoint}, error))
          return false;
        done = true;
      }
      break;
    case Kind::FAT12:
    case Kind::FAT16:
    case Kind::FAT32:
      done = ::mount(src.constData(), dst.constData(), "vfat", flags, data) == 0;
      if (!done && errno == ENODEV) {
        *error = QStringLiteral("Could not mount %1: this system's kernel cannot mount FAT file systems").arg(d.node);
        return false;
      }
      break;
    case Kind::Ext2:
    case Kind::Ext3:
    case Kind::Ext4: {
      const QByteArray type = kindName(k).toLatin1();
      done = ::mount(src.constData(), dst.constData(), type.constData(), flags, place.fuse ? nullptr : data) == 0;
      break;
    }
    case Kind::None:
      errno = ENODEV;
      break;
  }
  if (!done) {
    *error = QStringLiteral("Could not mount %1 at %2: %3").arg(d.node, place.mountPoint, errnoText(errno));
    return false;
  }
  if (isMountedAt(d, place.mountPoint)) return true;
  *error = QStringLiteral("%1 did not appear at %2").arg(d.node, place.mountPoint);
  return false;
}

}  // namespace

bool mountPlaces(Kind k, const BlockDevice& d, const QList<Place>& places, QString* error) {
  if (places.isEmpty()) return true;
  const QList<MountEntry> still = DiskInfo::mountsOf(d, MountTable::current());
  QString source = still.isEmpty() ? QString() : still.first().mountPoint;
  // The file system is read-only as it was (its places share that); a place that was read-only
  // on its own on a writable file system is made so below.
  bool fileSystemReadOnly = false;
  for (const Place& p : places) fileSystemReadOnly = fileSystemReadOnly || p.fileSystemReadOnly;
  for (const Place& p : places) {
    if (!QFileInfo(p.mountPoint).isDir() && !QDir().mkpath(p.mountPoint)) {
      *error = QStringLiteral("Could not create %1").arg(p.mountPoint);
      return false;
    }
    const MountTarget target(p.mountPoint);
    if (!target.ok()) {
      *error = QStringLiteral("Could not mount %1 at %2: %3").arg(d.node, p.mountPoint, target.why());
      return false;
    }
    if (source.isEmpty()) {
      Place first = p;
      first.readOnly = fileSystemReadOnly;
      if (!mountDevice(k, d, first, target.path(), error)) return false;
      source = p.mountPoint;
    } else {
      const MountTarget from(source);
      if (!from.ok() ||
          ::mount(from.path().constData(), target.path().constData(), nullptr, MS_BIND, nullptr) != 0) {
        *error = QStringLiteral("Could not mount %1 at %2: %3")
                     .arg(d.node, p.mountPoint, from.ok() ? errnoText(errno) : from.why());
        return false;
      }
    }
    // A bind takes the flags of its source, and a FUSE helper leaves some out: each place gets
    // its own. The place is looked up afresh: the folder held before is the one now covered.
    const MountTarget mounted(p.mountPoint);
    const unsigned long flags = MS_REMOUNT | MS_BIND | p.flags | p.atime | (p.readOnly ? MS_RDONLY : 0);
    if (!mounted.ok() || ::mount(nullptr, mounted.path().constData(), nullptr, flags, nullptr) != 0) {
      *error = QStringLiteral("Could not set the options of %1: %2")
                   .arg(p.mountPoint, mounted.ok() ? errnoText(errno) : mounted.why());
      return false;
    }
    if (!isMountedAt(d, p.mountPoint)) {
      *error = QStringLiteral("%1 did not appear at %2").arg(d.node, p.mountPoint);
      return false;
    }
  }
  return true;
}

QString makeMountPoint(const QString& name, QString* error) {
  const QString root = QDir::cleanPath(MountTable::volumesRoot());
  if (!QFileInfo(root).isDir() && !QDir().mkpath(root)) {
    *error = QStringLiteral("Could not create %1").arg(root);
    return {};
  }
  QString base = name;
  base.replace(QLatin1Char('/'), QLatin1Char(':'));
  if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) base = QStringLiteral("Untitled");
  QList<MountEntry> mounts = MountTable::current();
  for (int n = 0; n < 1000; ++n) {
    const QString path = root + QLatin1Char('/') + (n == 0 ? base : QStringLiteral("%1 %2").arg(base).arg(n));
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) {
      if (errno == ENOENT && ::mkdir(p.constData(), 0755) == 0) return path;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) continue;
    bool inUse = false;
    for (const MountEntry& m : mounts)
      if (m.mountPoint == path) inUse = true;
    if (!inUse && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      return path;
  }
  *error = QStringLiteral("No free folder for %1 in %2").arg(name, root);
  return {};
}

bool detachLoop(const BlockDevice& whole, QString* error) {
  const int fd = ::open(QFile::encodeName(whole.node).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = QStringLiteral("Could not open %1: %2").arg(whole.node, errnoText(errno));
    return false;
  }
  // A device still open elsewhere (a FUSE helper on its way out) is detached when it is let go.
  const bool ok = ::ioctl(fd, LOOP_CLR_FD, 0) == 0 || errno == ENXIO;
  if (!ok) *error = QStringLiteral("Could not detach %1: %2").arg(whole.node, errnoText(errno));
  ::close(fd);
  return ok;
}

}  // namespace VolumeOps
