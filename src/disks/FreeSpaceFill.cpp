#include "FreeSpaceFill.h"

#include "SafeFs.h"
#include "DiskQueries.h"
#include "Ext4ReservePool.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcFill, "orvelle.fill", QtWarningMsg)

namespace {

// One zeroed buffer shared by every write; nothing ever writes into it.
const std::vector<char>& zeros() {
  static const std::vector<char> z(std::size_t(FreeSpaceFill::kChunk), 0);
  return z;
}

bool isFull(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; }

struct FreeSpace {
  qint64 free = 0;       // every free byte the fill could reach
  qint64 fillable = 0;   // what it may write
  qint64 allocUnit = 1;  // the cluster or block size
};

qint64 allocUnitOf(const struct statvfs& sv) {
  const qint64 u = sv.f_frsize ? qint64(sv.f_frsize) : qint64(sv.f_bsize);
  return u > 0 ? u : 1;
}

// Free bytes left on the volume now, as root counts them.
qint64 freeNow(int fd) {
  struct statvfs sv {};
  if (::fstatvfs(fd, &sv) != 0) return 0;
  return qint64(::geteuid() == 0 ? sv.f_bfree : sv.f_bavail) * qint64(sv.f_frsize);
}

// What the fill may use: everything free, as we write as root and the reserved blocks hold old
// data too (the space an ordinary writer may use otherwise); on a volume the system runs from,
// the plan leaves room (FillPlan::fillableBytes).
FreeSpace freeBytesOf(int fd) {
  struct statvfs sv {};
  if (::fstatvfs(fd, &sv) != 0) return {};
  struct stat st {};
  const bool system = ::fstat(fd, &st) == 0 &&
                      MountTable::holdsSystemMount(st.st_dev, MountTable::current(), MountTable::fstabMountPoints());
  const qint64 unit = qint64(sv.f_frsize);
  const qint64 available = qint64(sv.f_bavail) * unit;
  const qint64 free = ::geteuid() == 0 ? qint64(sv.f_bfree) * unit : available;
  return {free, FillPlan::fillableBytes(free, available, qint64(sv.f_blocks) * unit, system), allocUnitOf(sv)};
}

// Removes every entry of the fill folder and then the folder; false when something stayed.
bool removeFolder(int mountFd, int dirFd) {
  bool ok = true;
  if (dirFd >= 0) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
      std::vector<std::string> names;
      while (const dirent* de = ::readdir(d)) {
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.emplace_back(n);
      }
      ::closedir(d);
      for (const std::string& n : names)
        if (::unlinkat(dirFd, n.c_str(), 0) != 0 && errno != ENOENT) ok = false;
    } else {
      if (listFd >= 0) ::close(listFd);
      ok = false;
    }
  }
  // Only the folder made for this pass goes: one put in its place is left alone.
  struct stat now {};
  if (::fstatat(mountFd, ".Corvanel", &now, AT_SYMLINK_NOFOLLOW) != 0) return ok && errno == ENOENT;
  struct stat made {};
  if (dirFd < 0 || ::fstat(dirFd, &made) != 0 || !SafeFs::Identity::of(made).matches(now)) return false;
  if (::unlinkat(mountFd, ".Corvanel", AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok;
}

// FAT and exFAT (natively or through FUSE) store no owner: every entry shows whichever owner the
// mount was given (a desktop mounts a stick for its user), so an owner says nothing about who made it.
bool storesNoOwners(int fd) {
  struct statfs sf {};
  if (::fstatfs(fd, &sf) != 0) return false;
  constexpr unsigned long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546;
  const auto type = static_cast<unsigned long>(sf.f_type);
  return type == kMsdos || type == kExfat || type == kFuse;
}

bool isFillFileName(const char* n) {
  static const char kStem[] = ".corvanel_";
  if (std::strncmp(n, kStem, sizeof kStem - 1) != 0) return false;
  const char* d = n + sizeof kStem - 1;
  if (!*d) return false;
  for (; *d; ++d)
    if (*d < '0' || *d > '9') return false;
  return true;
}

// The fill files in a folder when it holds nothing else (regular files named as the fill names
// them); nothing when it holds anything more.
std::optional<std::vector<std::string>> onlyFillFiles(int dirFd) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!d) {
    if (listFd >= 0) ::close(listFd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  bool fillOnly = true;
  while (const dirent* de = ::readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    struct stat st {};
    if (!isFillFileName(n) || ::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      fillOnly = false;
      break;
    }
    names.emplace_back(n);
  }
  ::closedir(d);
  if (!fillOnly) return std::nullopt;
  return names;
}

}  // namespace

QString FreeSpaceFill::readOnlyText() {
  return QStringLiteral(
      "The hard drive is occupied or the hard drive is read-only. \nClose other programs or remove the "
      "read-only attribute to try again.");
}
QString FreeSpaceFill::noPermissionText() {
  return QStringLiteral("You don't have the 'read' and 'write' permissions for the files.");
}
QString FreeSpaceFill::cancelledText() { return QStringLiteral("The operation was canceled by the user."); }
QString FreeSpaceFill::volumeGoneText() { return QStringLiteral("The selected volume is no longer mounted."); }
QString FreeSpaceFill::fillFolderText() {
  return QStringLiteral(
      "The folder .Corvanel at the top of the volume is a mount point, not a plain folder of ZQ Orvelle's, or in "
      "use by another erasure, so it was left alone. Remove it and try again.");
}

QString FreeSpaceFill::nothingWrittenText(qint64 keptFree) {
  return QStringLiteral(
             "Nothing was erased: the volume holds system folders, and all of its free space (%1) must stay free "
             "for the system to keep working.")
      .arg(DiskQueries::byteToSizeWithByte(quint64(keptFree)));
}

FreeSpaceFill::FreeSpaceFill(QObject* parent) : QObject(parent) {}

FreeSpaceFill::Leftover FreeSpaceFill::clearLeftover(int mountFd, const QString& folderForLog) {
  struct stat mst {};
  struct stat old {};
  if (::fstat(mountFd, &mst) != 0) return Leftover::NotOurs;
  if (::fstatat(mountFd, ".Corvanel", &old, AT_SYMLINK_NOFOLLOW) != 0) return Leftover::None;
  const bool ownerless = storesNoOwners(mountFd);
  // Ours: a plain folder of this volume, not a mount point, that root made (fills run as root);
  // where the file system keeps no owner, one that holds nothing but fill files.
  if (!S_ISDIR(old.st_mode) || old.st_dev != mst.st_dev || (!ownerless && old.st_uid != ::geteuid()) ||
      SafeFs::isMountPointAt(mountFd, ".Corvanel")) {
    qCWarning(lcFill).noquote() << "the fill folder is a mount point or not a plain folder of ours; left alone:"
                                << folderForLog;
    return Leftover::NotOurs;
  }
  SafeFs::Failure why;
  SafeFs::Fd held = SafeFs::openChosen(mountFd, ".Corvanel", O_RDONLY | O_DIRECTORY, SafeFs::Identity::of(old), &why);
  if (!held.valid() || ::flock(held.get(), LOCK_EX | LOCK_NB) != 0) {
    qCWarning(lcFill).noquote() << "the fill folder is in use or changed; left alone:" << folderForLog;
    return Leftover::NotOurs;
  }
  if (ownerless) {
    const std::optional<std::vector<std::string>> files = onlyFillFiles(held.get());
    if (!files) {
      qCWarning(lcFill).noquote() << "the fill folder holds more than fill files; left alone:" << folderForLog;
      return Leftover::NotOurs;
    }
    bool gone = true;
    for (const std::string& n : *files)
      if (::unlinkat(held.get(), n.c_str(), 0) != 0 && errno != ENOENT) gone = false;
    // Through FUSE the last release of a removed file may still be on its way: ask again a moment.
    bool removed = gone && ::unlinkat(mountFd, ".Corvanel", AT_REMOVEDIR) == 0;
    for (int again = 0; gone && !removed && errno == ENOTEMPTY && again < 40; ++again) {
      ::usleep(50 * 1000);
      removed = ::unlinkat(mountFd, ".Corvanel", AT_REMOVEDIR) == 0;
    }
    if (!removed) {
      qCWarning(lcFill).noquote() << "could not clear an old fill folder:" << folderForLog;
      return Leftover::Stuck;
    }
    ::syncfs(mountFd);
    return Leftover::None;
  }
  const SafeFs::RemoveResult r = SafeFs::removeTree(mountFd, ".Corvanel", SafeFs::Identity::of(old), {},
                                                    QFile::encodeName(folderForLog).toStdString());
  if (!r.ok) {
    qCWarning(lcFill).noquote() << "could not clear an old fill folder:" << QString::fromStdString(r.message());
    return Leftover::Stuck;
  }
  ::syncfs(mountFd);
  return Leftover::None;
}

int FreeSpaceFill::clearLeftovers(const QList<MountEntry>& mounts) {
  int cleared = 0;
  for (const MountEntry& e : mounts) {
    if (e.readOnly() || MountTable::blockDeviceOf(e) == 0) continue;
    SafeFs::Fd mountFd = SafeFs::openPath(QFile::encodeName(e.mountPoint).toStdString(), O_RDONLY | O_DIRECTORY);
    struct stat st {};
    if (!mountFd.valid() || ::fstat(mountFd.get(), &st) != 0 || st.st_dev != e.dev) continue;
    if (::fstatat(mountFd.get(), ".Corvanel", &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const QString folder = QDir::cleanPath(e.mountPoint) + QLatin1Char('/') + FillPlan::folderName();
    if (clearLeftover(mountFd.get(), folder) == Leftover::None) ++cleared;
  }
  return cleared;
}

FreeSpaceFill::~FreeSpaceFill() { stopAndWait(); }

void FreeSpaceFill::post(std::function<void()> f) {
  QMetaObject::invokeMethod(
      this,
      [this, f = std::move(f)] {
        if (!silenced_) f();
      },
      Qt::QueuedConnection);
}

void FreeSpaceFill::start(const WipeTarget& target, int passes) {
  if (started_) {
    qCWarning(lcFill) << "a fill starts only once";
    return;
  }
  started_ = true;
  running_ = true;
  worker_ = std::thread([this, target, passes, unit = unit_] { work(target, qMax(1, passes), unit); });
}

void FreeSpaceFill::stopAndWait() {
  cancel_ = true;
  silenced_ = true;
  if (worker_.joinable()) worker_.join();
  running_ = false;
}

void FreeSpaceFill::work(WipeTarget target, int passes, qint64 unit) {
  QString error;
  // Emptied for the passes and put back when they end, however they end. A volume the system
  // runs from keeps its pool: the system's services must be able to write meanwhile; what it
  // holds is counted as kept free.
  std::optional<Ext4ReservePool> pool;
  if (!MountTable::holdsSystemMount(target.device, MountTable::current(), MountTable::fstabMountPoints()))
    pool.emplace(target.device);
  for (int j = 0; j < passes && error.isEmpty(); ++j) {
    if (cancel_) break;
    error = runPass(target, j, passes, unit);
  }
  if (error.isEmpty() && cancel_) error = cancelledText();
  pool.reset();
  post([this, error] {
    if (worker_.joinable()) worker_.join();
    running_ = false;
    Q_EMIT finished(error);
  });
}

QString FreeSpaceFill::runPass(const WipeTarget& target, int pass, int passes, qint64 unit) {
  const std::optional<MountEntry> mount = WipeTargets::mountOf(target.device, target.mountPoint);
  if (!mount) {
    qCWarning(lcFill).noquote() << "not the chosen volume's mount any more:" << target.mountPoint;
    return volumeGoneText();
  }
  if (mount->readOnly()) {
    qCWarning(lcFill).noquote() << "mounted read-only:" << target.mountPoint;
    return readOnlyText();
  }
  // The mount point is reached without following a link on the way, and everything below it
  // relative to its descriptor without leaving its mount.
  const std::string mp = QFile::encodeName(target.mountPoint).toStdString();
  SafeFs::Fd mountHeld = SafeFs::openPath(mp, O_RDONLY | O_DIRECTORY);
  struct stat mst {};
  if (!mountHeld.valid() || ::fstat(mountHeld.get(), &mst) != 0 || mst.st_dev != mount->dev)
    return volumeGoneText();
  const int mountFd = mountHeld.get();
  const QString folder = QDir::cleanPath(target.mountPoint) + QLatin1Char('/') + FillPlan::folderName();

  // A folder left by an interrupted run goes before the free space is measured: it may hold
  // nearly all of it. Anything else of that name (a mount point, a link, a file, someone else's
  // folder, the folder of a fill still running) is left alone, and the run fails rather than write
  // elsewhere or delete what is not its own.
  if (clearLeftover(mountFd, folder) != Leftover::None) return fillFolderText();
  FreeSpace space = freeBytesOf(mountFd);
  if (freeOverride_ >= 0) space = {freeOverride_, freeOverride_, space.allocUnit};
  const qint64 kept = qMax<qint64>(space.free - space.fillable, 0);
  if (kept > keptFree_) keptFree_ = kept;
  // Claiming an erasure that wrote nothing would be a lie: the user hears why instead.
  if (space.fillable == 0 && kept > 0) return nothingWrittenText(kept);
  const FillPlan plan = FillPlan::forFreeBytes(space.fillable, unit, space.allocUnit);
  int dirFd = -1;
  int made = ::mkdirat(mountFd, ".Corvanel", 0700) == 0 ? 0 : errno;
  if (made == 0) {
    SafeFs::Failure why;
    dirFd = SafeFs::openBeneath(mountFd, ".Corvanel", O_RDONLY | O_DIRECTORY, SafeFs::Mounts::Stay, &why).release();
    // Held while the pass lasts: a clearing of leftovers, in this process or another, passes over
    // a folder still in use.
    if (dirFd >= 0) ::flock(dirFd, LOCK_EX | LOCK_NB);
    if (dirFd < 0) {
      qCWarning(lcFill).noquote() << "the new fill folder was swapped:" << QString::fromStdString(why.message());
      return fillFolderText();
    }
  } else if (made == EEXIST) {
    return fillFolderText();
  }
  struct stat dst {};
  if (dirFd < 0 || ::fstat(dirFd, &dst) != 0 || dst.st_dev != mst.st_dev) {
    const int e = made ? made : errno;
    if (dirFd >= 0) ::close(dirFd);
    if (isFull(e)) {
      // Not even a folder fits: there is no free space left to fill.
      post([this, pass, passes] { Q_EMIT progress(100, FillPlan::passEndText(pass + 1, passes)); });
      return {};
    }
    qCWarning(lcFill).noquote() << "cannot create the fill folder" << folder << std::strerror(e);
    return readOnlyText();
  }
  post([this, folder] {
    folder_ = folder;
    Q_EMIT folderMade(folder);
  });

  QString error;
  Outcome outcome = Outcome::Ok;
  int err = 0;
  for (qint64 k = 0; k < plan.count && outcome == Outcome::Ok; ++k) {
    if (cancel_) {
      outcome = Outcome::Cancelled;
      break;
    }
    const float percent = float(k + 1) * plan.onesPro;
    post([this, percent, pass, passes] {
      Q_EMIT progress(percent, FillPlan::progressText(percent, pass + 1, passes));
    });
    outcome = writeWholeFile(dirFd, k, plan, &err);
  }
  if (outcome == Outcome::Ok && plan.rest > 0) outcome = cancel_ ? Outcome::Cancelled : writeRemainder(dirFd, plan.count, plan, &err);
  if (outcome == Outcome::Failed) {
    error = err == EACCES || err == EPERM ? noPermissionText()
                                          : QStringLiteral("Writing the fill files failed: %1")
                                                .arg(QString::fromLocal8Bit(std::strerror(err)));
    qCWarning(lcFill).noquote() << error << "on" << folder;
  }
  if (outcome == Outcome::Cancelled) error = cancelledText();

  // Everything written reaches the disk before the files go, and their removal after.
  ::syncfs(mountFd);
  // Judged by effect: what is still free with every fill file in place was not overwritten.
  if (freeOverride_ < 0 && (outcome == Outcome::Ok || outcome == Outcome::Full)) {
    const qint64 left = freeNow(mountFd);
    std::atomic<qint64>& counted = space.fillable < space.free ? keptFree_ : unreached_;
    if (left > counted) counted = left;
  }
  if (beforeRemoval_) beforeRemoval_(folder);
  // Through FUSE (exFAT) a closed file is released after close returns, and until the release
  // arrives the file system counts the emptied folder as not empty: ask again for a moment.
  bool removed = removeFolder(mountFd, dirFd);
  for (int again = 0; !removed && again < 40; ++again) {
    ::usleep(50 * 1000);
    removed = removeFolder(mountFd, dirFd);
  }
  if (!removed) qCWarning(lcFill).noquote() << "could not remove the fill folder" << folder;
  ::syncfs(mountFd);
  ::close(dirFd);
  if (error.isEmpty()) post([this, pass, passes] { Q_EMIT progress(100, FillPlan::passEndText(pass + 1, passes)); });
  return error;
}

void FreeSpaceFill::fillLastUnits(int fd, qint64 allocUnit) {
  // The volume is full, but the file may end inside its last cluster, whose end keeps old data,
  // and a write refused for a whole page or chunk may leave single blocks free: zeros go on one
  // allocation unit at a time until not one more fits.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const qint64 piece = qBound<qint64>(1, allocUnit, kChunk);
  off_t at = st.st_size;
  qint64 n = at % piece ? piece - at % piece : piece;
  for (int i = 0; i < (1 << 20) && !cancel_; ++i) {
    const ssize_t w = ::pwrite(fd, zeros().data(), std::size_t(n), at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    written_ += w;
    at += w;
    n = at % piece ? piece - at % piece : piece;
  }
}

FreeSpaceFill::Outcome FreeSpaceFill::writeZeros(int fd, qint64 length, int* err) {
  const char* z = zeros().data();
  // Writeback of what is written starts as it goes, so the device stays busy while we write and
  // the flush at the end of each file has little left to wait for.
  constexpr off_t kWindow = 8 * kChunk;
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  off_t flushed = at;
  while (length > 0) {
    if (cancel_) return Outcome::Cancelled;
    // Writes end on chunk boundaries of the file, so that one refused when the volume is full
    // leaves the file ending on a whole page.
    const std::size_t n = std::size_t(qMin(length, kChunk - at % kChunk));
    const ssize_t w = ::write(fd, z, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return isFull(errno) ? Outcome::Full : Outcome::Failed;
    }
    written_ += w;
    length -= w;
    at += w;
    if (at - flushed >= kWindow) {
      ::sync_file_range(fd, flushed, at - flushed, SYNC_FILE_RANGE_WRITE);
      flushed = at;
    }
  }
  return Outcome::Ok;
}

FreeSpaceFill::Outcome FreeSpaceFill::finishFile(int fd, Outcome sofar, int* err) {
  if (sofar == Outcome::Ok || sofar == Outcome::Full) {
    if (::fdatasync(fd) != 0 && sofar == Outcome::Ok) {
      *err = errno;
      sofar = isFull(errno) ? Outcome::Full : Outcome::Failed;
    }
  }
  if (::close(fd) != 0 && sofar == Outcome::Ok && errno != EINTR) {
    *err = errno;
    sofar = isFull(errno) ? Outcome::Full : Outcome::Failed;
  }
  return sofar;
}

namespace {
int createFillFile(int dirFd, qint64 number, int* err) {
  const QByteArray name = QFile::encodeName(FillPlan::fileName(number));
  const int fd = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) *err = errno;
  return fd;
}

FreeSpaceFill::Outcome writeBytes(int fd, const char* data, qint64 length, int* err, std::atomic<qint64>& written) {
  while (length > 0) {
    const ssize_t w = ::write(fd, data, std::size_t(length));
    if (w < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return isFull(errno) ? FreeSpaceFill::Outcome::Full : FreeSpaceFill::Outcome::Failed;
    }
    written += w;
    data += w;
    length -= w;
  }
  return FreeSpaceFill::Outcome::Ok;
}
}  // namespace

FreeSpaceFill::Outcome FreeSpaceFill::writeWholeFile(int dirFd, qint64 number, const FillPlan& plan, int* err) {
  const int fd = createFillFile(dirFd, number, err);
  if (fd < 0) return isFull(*err) ? Outcome::Full : Outcome::Failed;
  // 4000 zero bytes, one random byte and seven zero bytes, then the unit and one block of zeros.
  char head[FillPlan::kBlock + 8] = {};
  unsigned char r = 0;
  if (::getrandom(&r, 1, 0) == 1) head[FillPlan::kBlock] = char(r);
  Outcome o = writeBytes(fd, head, sizeof head, err, written_);
  if (o == Outcome::Ok) o = writeZeros(fd, plan.wholeFileSize() - qint64(sizeof head), err);
  if (o == Outcome::Full) fillLastUnits(fd, plan.allocUnit);
  return finishFile(fd, o, err);
}

FreeSpaceFill::Outcome FreeSpaceFill::writeRemainder(int dirFd, qint64 number, const FillPlan& plan, int* err) {
  const int fd = createFillFile(dirFd, number, err);
  if (fd < 0) return isFull(*err) ? Outcome::Full : Outcome::Failed;
  // Whole blocks of zeros, then the tail as "0" characters.
  const qint64 blocks = plan.rest / FillPlan::kBlock * FillPlan::kBlock;
  Outcome o = writeZeros(fd, blocks, err);
  if (o == Outcome::Ok) {
    const std::string tail(std::size_t(plan.rest - blocks), '0');
    o = writeBytes(fd, tail.data(), qint64(tail.size()), err, written_);
  }
  // Zeros up to the end of the last allocation unit.
  if (o == Outcome::Ok) o = writeZeros(fd, plan.remainderFileSize() - plan.rest, err);
  if (o == Outcome::Full) fillLastUnits(fd, plan.allocUnit);
  return finishFile(fd, o, err);
}
