#include "LoopVolume.h"

#include "CommandRunner.h"
#include "MountTable.h"
#include "../common/TestScratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/swap.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// A program that makes test volumes keeps them in a mount namespace of its own: any process that
// takes a namespace of its own while they are mounted here (another test, a benchmark) would hold
// copies of them, and diskutil rightly refuses a volume mounted in another namespace.
const bool g_privateMounts = TestScratch::privateMounts();

namespace {
// The scratch folder is made, and the leftovers of earlier runs swept, before main: one thread,
// and TMPDIR and the volumes root set before anything reads them.
[[maybe_unused]] const std::string& g_scratch = TestScratch::root();

QString sbin(const QString& name) {
  for (const char* d : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
    if (QFileInfo(QString::fromLatin1(d) + name).isExecutable()) return QString::fromLatin1(d) + name;
  return name;
}
}  // namespace

LoopVolume::LoopVolume(qint64 bytes) {
  const std::string dir = TestScratch::makeDir("loop");
  if (dir.empty()) {
    error_ = "mkdtemp failed";
    return;
  }
  dir_ = QString::fromStdString(dir);
  QDir().mkpath(volumesRoot());
  image_ = dir_ + "/image";
  {
    QFile f(image_);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(bytes)) {
      error_ = "cannot create the image";
      return;
    }
  }
  struct stat st {};
  ::stat(QFile::encodeName(image_).constData(), &st);
  imageIno_ = st.st_ino;
  imageDev_ = st.st_dev;
  const CommandResult r = CommandRunner::run(sbin("losetup"), {"--find", "--show", image_}, {}, 60000);
  if (!r.ok) {
    error_ = r.report();
    return;
  }
  QString node = QString::fromLocal8Bit(r.out).trimmed();
  if (node.isEmpty()) {
    // Seen once under heavy parallel load: losetup attached the image but printed nothing. The
    // image is ours alone, so the device serving it is found by its backing file.
    const CommandResult j = CommandRunner::run(sbin("losetup"), {"--associated", image_}, {}, 60000);
    node = QString::fromLocal8Bit(j.out).section(':', 0, 0).trimmed();
  }
  struct stat ds {};
  if (::stat(QFile::encodeName(node).constData(), &ds) != 0 || !S_ISBLK(ds.st_mode)) {
    error_ = "losetup printed no device: " + node;
    return;
  }
  dev_ = ds.st_rdev;
  node_ = node;
}

LoopVolume::~LoopVolume() {
  if (dir_.isEmpty()) return;
  // Swap, every mount inside the folder or of our device, the device if it still serves our
  // image (a detached number may already serve another test), then the folder.
  TestScratch::clear(dir_.toStdString());
}

QString LoopVolume::name() const { return QFileInfo(node_).fileName(); }

bool LoopVolume::isAttached() const {
  if (node_.isEmpty()) return false;
  const int fd = ::open(QFile::encodeName(node_).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  loop_info64 info {};
  const bool attached = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
  ::close(fd);
  return attached && info.lo_inode == imageIno_ && info.lo_device == imageDev_ &&
         !(info.lo_flags & LO_FLAGS_AUTOCLEAR);
}

bool LoopVolume::format(const QString& program, const QStringList& options) {
  // Just unmounted, the file system may live on for a while in another process's copy of the
  // mount table (a test in a mount namespace of its own), and the device with it: mkfs waits.
  for (int attempt = 0; attempt < 600; ++attempt) {
    const int fd = ::open(QFile::encodeName(node_).constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EBUSY || !mountPoints().isEmpty() || swap_) break;  // ours: mkfs says why
    ::usleep(100 * 1000);
  }
  const CommandResult r = CommandRunner::run(sbin(program), options + QStringList{node_}, {}, 120000);
  if (!r.ok) error_ = r.report();
  return r.ok;
}

QString LoopVolume::mountExt4(const QString& sub) {
  const QString mp = dir_ + "/" + sub;
  QDir().mkpath(mp);
  if (::mount(QFile::encodeName(node_).constData(), QFile::encodeName(mp).constData(), "ext4", 0, nullptr) != 0) {
    error_ = QStringLiteral("mount failed: %1").arg(errno);
    return {};
  }
  return mp;
}

QString LoopVolume::mountExfat(const QString& sub) {
  const QString mp = dir_ + "/" + sub;
  QDir().mkpath(mp);
  const CommandResult r = CommandRunner::run(sbin("mount.exfat-fuse"), {node_, mp}, {}, 60000);
  if (!r.ok) {
    error_ = r.report();
    return {};
  }
  return mp;
}

bool LoopVolume::unmount(const QString& mountPoint) {
  // Other programs on the machine look at every mounted volume (statvfs for a listing, a scan
  // set off by someone else's mount): each look holds the mount for a moment, and through FUSE
  // under load that moment can be long. Busy is asked again for a while; anything else is final.
  const QByteArray mp = QFile::encodeName(mountPoint);
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::umount2(mp.constData(), UMOUNT_NOFOLLOW) == 0) return true;
    if (errno != EBUSY) return false;
    ::usleep(100 * 1000);
  }
  return false;
}

bool LoopVolume::swapOn() {
  if (!format("mkswap", {})) return false;
  swap_ = ::swapon(QFile::encodeName(node_).constData(), 0) == 0;
  if (!swap_) error_ = QStringLiteral("swapon failed: %1").arg(errno);
  return swap_;
}

bool LoopVolume::reattachReadOnly() {
  if (!mountPoints().isEmpty()) {
    error_ = "still mounted";
    return false;
  }
  const CommandResult d = CommandRunner::run(sbin("losetup"), {"-d", node_}, {}, 60000);
  if (!d.ok) {
    error_ = d.report();
    return false;
  }
  node_.clear();
  const CommandResult r = CommandRunner::run(sbin("losetup"), {"--read-only", "--find", "--show", image_}, {}, 60000);
  const QString node = QString::fromLocal8Bit(r.out).trimmed();
  struct stat ds {};
  if (!r.ok || ::stat(QFile::encodeName(node).constData(), &ds) != 0 || !S_ISBLK(ds.st_mode)) {
    error_ = r.report();
    return false;
  }
  dev_ = ds.st_rdev;
  node_ = node;
  return true;
}

QStringList LoopVolume::mountPoints() const {
  QStringList out;
  for (const MountEntry& m : MountTable::current())
    if (m.root == "/" && (m.dev == dev_ || MountTable::blockDeviceOf(m) == dev_)) out << m.mountPoint;
  return out;
}

QString uniqueLabel(const QString& stem, int maxBytes) {
  return QString::fromStdString(TestScratch::label(stem.toStdString(), size_t(maxBytes)));
}

QString blkidValue(const QString& node, const QString& key) {
  const CommandResult r = CommandRunner::run(sbin("blkid"), {"-p", "-o", "export", node}, {}, 60000);
  for (const QByteArray& line : r.out.split('\n')) {
    const QString l = QString::fromUtf8(line);
    if (!l.startsWith(key + "=")) continue;
    // export format escapes shell specials with a backslash
    QString v = l.mid(key.size() + 1), out;
    for (qsizetype i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return {};
}

qint64 deviceSize(const QString& node) {
  const int fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  quint64 size = 0;
  const int rc = ::ioctl(fd, BLKGETSIZE64, &size);
  ::close(fd);
  return rc == 0 ? qint64(size) : -1;
}

qint64 freeBytes(const QString& path) {
  struct statvfs sv {};
  if (::statvfs(QFile::encodeName(path).constData(), &sv) != 0) return -1;
  return qint64(sv.f_bavail) * qint64(sv.f_frsize);
}
