#include "FreeSpaceFill.h"

#include "SafeFs.h"
#include "DiskQueries.h"
#include "Ext4ReservePool.h"
#include "Ext4Superblock.h"
#include "TreeWalk.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/fsmap.h>
#include <sys/file.h>
#include <sys/ioctl.h>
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
  qint64 allocUnit = 1;  // the cluster size
  bool system = false;   // the volume holds a system mount
  bool dataInRecords = false;  // ext4 inline_data: small files' data lies inside their inodes
  qint64 extBlock = 0;   // the block size of an ext file system (0 on others)
  unsigned long fsType = 0;  // statfs f_type
};

constexpr unsigned long kExtMagic = 0xEF53;
constexpr unsigned long kXfsMagic = 0x58465342;
constexpr unsigned long kBtrfsMagic = 0x9123683E;

unsigned long fileSystemType(int fd) {
  struct statfs sf {};
  return ::fstatfs(fd, &sf) == 0 ? static_cast<unsigned long>(sf.f_type) : 0;
}

// Whether a descriptor lies on the mount the table entry names. On Btrfs a file's st_dev is its
// subvolume's number, not the one the mount table gives, so the kernel's mount id decides.
bool onMount(int fd, const MountEntry& m) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
    return sx.stx_mnt_id == quint64(m.mountId);
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == m.dev;
}

// FAT and exFAT give their cluster as the block size; ext4 gives its block size, which with
// bigalloc is a fraction of the cluster, so there the superblock says. An ext4 superblock that
// cannot be read leaves the cluster unknown: a megabyte is a whole number of every cluster size
// mke2fs makes by default, and a larger unit only costs a few more bytes per file.
void readAllocUnit(int fd, const MountEntry& mount, dev_t device, const struct statvfs& sv, FreeSpace* space) {
  const qint64 u = sv.f_frsize ? qint64(sv.f_frsize) : qint64(sv.f_bsize);
  space->allocUnit = u > 0 ? u : 1;
  struct statfs sf {};
  if (::fstatfs(fd, &sf) != 0 || static_cast<unsigned long>(sf.f_type) != kExtMagic) return;
  if (const std::optional<Ext4Superblock> sb = Ext4Superblock::read(device, mount.source)) {
    space->allocUnit = qMax(space->allocUnit, sb->clusterBytes);
    space->dataInRecords = sb->inlineData;
    space->extBlock = sb->blockBytes;
  } else {
    qCWarning(lcFill).noquote() << "cannot read the ext4 superblock of" << mount.source << "; filling in units of"
                                << FreeSpaceFill::kChunk << "bytes";
    space->allocUnit = qMax(space->allocUnit, FreeSpaceFill::kChunk);
  }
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
FreeSpace freeBytesOf(int fd, const MountEntry& mount, dev_t device) {
  struct statvfs sv {};
  if (::fstatvfs(fd, &sv) != 0) return {};
  FreeSpace space;
  // The mount table's number for the file system: on Btrfs a file's own st_dev is its subvolume's.
  space.system = MountTable::holdsSystemMount(mount.dev, MountTable::current(), MountTable::fstabMountPoints());
  space.fsType = fileSystemType(fd);
  const qint64 unit = qint64(sv.f_frsize);
  const qint64 available = qint64(sv.f_bavail) * unit;
  space.free = ::geteuid() == 0 ? qint64(sv.f_bfree) * unit : available;
  space.fillable = FillPlan::fillableBytes(space.free, available, qint64(sv.f_blocks) * unit, space.system);
  readAllocUnit(fd, mount, device, sv, &space);
  return space;
}

enum class Removal { Done, Stayed, NotOurs };

// Removes every entry of the fill folder and then the folder. Stayed: something could not be
// removed (yet); NotOurs: another object has taken the folder's name, and is left alone.
Removal removeFolder(int mountFd, int dirFd) {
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
  if (::fstatat(mountFd, ".Corvanel", &now, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? (ok ? Removal::Done : Removal::Stayed) : Removal::Stayed;
  struct stat made {};
  if (dirFd < 0 || ::fstat(dirFd, &made) != 0 || !SafeFs::Identity::of(made).matches(now)) return Removal::NotOurs;
  if (::unlinkat(mountFd, ".Corvanel", AT_REMOVEDIR) != 0 && errno != ENOENT) ok = false;
  return ok ? Removal::Done : Removal::Stayed;
}

// With clusters of several blocks (ext4 bigalloc) a folder gets a whole cluster of which only the
// blocks it uses are written: the rest keeps old data that no fill file can reach. Entries made and
// removed again grow the folder to the end of its last cluster, each block written as it is added.
// The names are fill files' names, so a folder left midway is still cleared as a leftover.
void growFolderOverItsClusters(int dirFd, qint64 clusterBytes) {
  struct stat st {};
  if (::fstat(dirFd, &st) != 0 || st.st_size % clusterBytes == 0) return;
  std::vector<std::string> names;
  const std::string stem = ".corvanel_" + std::string(200, '0');
  for (int i = 0; i < 8192 && st.st_size % clusterBytes != 0; ++i) {
    std::string n = stem + std::to_string(i);
    const int fd = ::openat(dirFd, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) break;
    ::close(fd);
    names.push_back(std::move(n));
    if (::fstat(dirFd, &st) != 0) break;
  }
  for (const std::string& n : names) ::unlinkat(dirFd, n.c_str(), 0);
}

// What an object has allocated but not written: extents reserved and never written (fallocate)
// read as zeros but keep on the device what was there before; with bigalloc moreover a cluster is
// allocated whole while a file writes only the blocks it uses (a block of extents or attributes
// takes a cluster as well), and the rest of the cluster keeps old data. Nothing is changed: the
// object is only looked at.
struct Unwritten {
  qint64 beyondWritten = 0;  // the allocation less the written extents
  qint64 reserved = 0;       // extents reserved and never written
};

Unwritten allocatedButUnwritten(int fd, const struct stat& st) {
  const qint64 allocated = qint64(st.st_blocks) * 512;
  if (allocated <= 0) return {};
  constexpr unsigned kExtents = 64;
  alignas(struct fiemap) char buf[sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent)];
  auto* fm = reinterpret_cast<struct fiemap*>(buf);
  qint64 written = 0;
  qint64 reserved = 0;
  quint64 start = 0;
  for (int guard = 0; guard < (1 << 20); ++guard) {
    std::memset(buf, 0, sizeof buf);
    fm->fm_start = start;
    fm->fm_length = FIEMAP_MAX_OFFSET - start;
    // The volume was synced just before: no file's writeback is forced again here.
    fm->fm_flags = 0;
    fm->fm_extent_count = kExtents;
    // Where the map cannot be had, none of the allocation is known to be written.
    if (::ioctl(fd, FS_IOC_FIEMAP, fm) != 0) return {allocated, 0};
    if (fm->fm_mapped_extents == 0) break;
    bool last = false;
    for (unsigned i = 0; i < fm->fm_mapped_extents; ++i) {
      const struct fiemap_extent& x = fm->fm_extents[i];
      constexpr unsigned kNotWritten =
          FIEMAP_EXTENT_UNWRITTEN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_UNKNOWN;
      if (!(x.fe_flags & kNotWritten)) written += qint64(x.fe_length);
      if (x.fe_flags & FIEMAP_EXTENT_UNWRITTEN) reserved += qint64(x.fe_length);
      start = x.fe_logical + x.fe_length;
      if (x.fe_flags & FIEMAP_EXTENT_LAST) last = true;
    }
    if (last) break;
  }
  return {qMax<qint64>(allocated - written, 0), reserved};
}

// What the files and folders of the volume (the fill's own included) hold allocated but never
// wrote (ext4 and XFS): deleted data under it is out of any fill's reach, as writing there would
// mean writing into the owners' files. With bigalloc that includes the unused ends of every
// cluster they own. The walk stays on this mount and opens nothing through a link.
struct NotWritten {
  qint64 bytes = 0;
  bool inClusters = false;  // bigalloc: counted to the ends of the clusters owned
};

NotWritten unwrittenOnVolume(int mountFd, const FreeSpace& space) {
  const bool bigalloc = space.extBlock > 0 && space.allocUnit > space.extBlock;
  if (space.extBlock <= 0 && space.fsType != kXfsMagic) return {};
  NotWritten out;
  out.inClusters = bigalloc;
  TreeWalk::Options options;
  options.sameFileSystem = true;
  TreeWalk::walkAt(mountFd, ".", ".", options, [&](const TreeWalk::Entry& e, bool) {
    const struct stat& st = e.st;
    if (st.st_blocks <= 0) return TreeWalk::Action::Continue;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      // A link's target text in a block of its own: the rest of its cluster is unwritten.
      if (bigalloc)
        out.bytes += qMax<qint64>(qint64(st.st_blocks) * 512 - FillPlan::wholeUnits(st.st_size, space.extBlock), 0);
      return TreeWalk::Action::Continue;
    }
    const int fd = e.parentFd < 0 ? ::openat(mountFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : ::openat(e.parentFd, e.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOATIME | O_CLOEXEC);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      if (bigalloc) out.bytes += qint64(st.st_blocks) * 512;
    } else {
      const Unwritten u = allocatedButUnwritten(fd, now);
      out.bytes += bigalloc ? u.beyondWritten : u.reserved;
    }
    if (fd >= 0) ::close(fd);
    return TreeWalk::Action::Continue;
  });
  return out;
}

// XFS keeps free blocks back from every writer, root's included: a reserve pool and reservations
// in each allocation group for its own trees. statvfs leaves them out; the file system's map of
// the device shows all free space as it is.
std::optional<qint64> freeByMap(int fd) {
  constexpr unsigned kRecords = 128;
  std::vector<char> buf(fsmap_sizeof(kRecords), 0);
  auto* head = reinterpret_cast<struct fsmap_head*>(buf.data());
  head->fmh_count = kRecords;
  head->fmh_keys[1].fmr_device = UINT32_MAX;
  head->fmh_keys[1].fmr_flags = UINT32_MAX;
  head->fmh_keys[1].fmr_physical = ULLONG_MAX;
  head->fmh_keys[1].fmr_owner = ULLONG_MAX;
  head->fmh_keys[1].fmr_offset = ULLONG_MAX;
  qint64 free = 0;
  for (int guard = 0; guard < (1 << 20); ++guard) {
    if (::ioctl(fd, FS_IOC_GETFSMAP, head) != 0) return std::nullopt;
    if (head->fmh_entries == 0) break;
    for (unsigned i = 0; i < head->fmh_entries; ++i)
      if (head->fmh_recs[i].fmr_owner == FMR_OWN_FREE) free += qint64(head->fmh_recs[i].fmr_length);
    if (head->fmh_recs[head->fmh_entries - 1].fmr_flags & FMR_OF_LAST) break;
    fsmap_advance(head);
  }
  return free;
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
QString FreeSpaceFill::keptBackWhy() { return QStringLiteral("the file system keeps it back from every file"); }
QString FreeSpaceFill::btrfsWhy() {
  return QStringLiteral("Btrfs keeps it for its metadata or has not given it to file data");
}
QString FreeSpaceFill::reservedUnwrittenWhy() {
  return QStringLiteral("files have it reserved but never wrote it");
}
QString FreeSpaceFill::clusterEndsWhy() {
  return QStringLiteral("it lies in the unused ends of clusters that files own");
}
QString FreeSpaceFill::compressesText() {
  return QStringLiteral(
      "Nothing was erased: this Btrfs volume is mounted with compress-force, so fill files take almost no space on "
      "it and cannot overwrite its free space. Mount it without compress-force and try again.");
}
QString FreeSpaceFill::unreachedWhy() const {
  const std::lock_guard<std::mutex> lock(whyMutex_);
  return unreachedWhy_;
}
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
    if (!mountFd.valid() || !onMount(mountFd.get(), e)) continue;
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
  for (int j = 0; j < passes && error.isEmpty(); ++j) {
    if (cancel_) break;
    error = runPass(target, j, passes, unit);
  }
  if (error.isEmpty() && cancel_) error = cancelledText();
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
  if (mount->fsType == QLatin1String("btrfs") && mount->superOptions.contains(QLatin1String("compress-force")))
    return compressesText();
  // The mount point is reached without following a link on the way, and everything below it
  // relative to its descriptor without leaving its mount.
  const std::string mp = QFile::encodeName(target.mountPoint).toStdString();
  SafeFs::Fd mountHeld = SafeFs::openPath(mp, O_RDONLY | O_DIRECTORY);
  struct stat mst {};
  if (!mountHeld.valid() || ::fstat(mountHeld.get(), &mst) != 0 || !onMount(mountHeld.get(), *mount))
    return volumeGoneText();
  const int mountFd = mountHeld.get();
  const QString folder = QDir::cleanPath(target.mountPoint) + QLatin1Char('/') + FillPlan::folderName();

  // A folder left by an interrupted run goes before the free space is measured: it may hold
  // nearly all of it. Anything else of that name (a mount point, a link, a file, someone else's
  // folder, the folder of a fill still running) is left alone, and the run fails rather than write
  // elsewhere or delete what is not its own.
  if (clearLeftover(mountFd, folder) != Leftover::None) return fillFolderText();
  FreeSpace space = freeBytesOf(mountFd, *mount, target.device);
  if (freeOverride_ >= 0) {
    space.free = freeOverride_;
    space.fillable = freeOverride_;
  }
  if (space.dataInRecords) dataInRecords_ = true;
  const qint64 kept = qMax<qint64>(space.free - space.fillable, 0);
  if (kept > keptFree_) keptFree_ = kept;
  // Claiming an erasure that wrote nothing would be a lie: the user hears why instead.
  if (space.fillable == 0 && kept > 0) return nothingWrittenText(kept);
  const FillPlan plan = FillPlan::forFreeBytes(space.fillable, unit, space.allocUnit);
  // Judged by effect: what is still free with every fill file in place was not overwritten.
  // What is still free with every fill file in place was not overwritten, and neither is what the
  // file system keeps back from every file (XFS's reserves) nor the unwritten ends of clusters
  // that files own (bigalloc). Judged by effect.
  const auto countLeft = [&] {
    if (freeOverride_ >= 0) return;
    const qint64 freeLeft = freeNow(mountFd);
    qint64 beyond = 0;
    QStringList why;
    if (space.fsType == kXfsMagic)
      if (const std::optional<qint64> m = freeByMap(mountFd); m && *m > freeLeft) {
        beyond += *m - freeLeft;
        why << keptBackWhy();
      }
    // What Btrfs still counts free once no file gets more is the room in its metadata chunks
    // (where it keeps small files' data too) and space it has not given to any chunk.
    if (space.fsType == kBtrfsMagic && freeLeft > 0) why << btrfsWhy();
    if (const NotWritten n = unwrittenOnVolume(mountFd, space); n.bytes > 0) {
      beyond += n.bytes;
      why << (n.inClusters ? clusterEndsWhy() : reservedUnwrittenWhy());
    }
    qint64 unreached = beyond;
    if (space.fillable < space.free) {
      if (freeLeft > keptFree_) keptFree_ = freeLeft;
    } else {
      unreached += freeLeft;
    }
    if (unreached > unreached_) {
      unreached_ = unreached;
      const std::lock_guard<std::mutex> lock(whyMutex_);
      unreachedWhy_ = why.join(QStringLiteral("; "));
    }
  };
  // ext4 keeps a pool of free clusters that not even root's writes reach. It is emptied only for
  // the end of the pass, once the rest of the free space is full, and put back as soon as the
  // fill over its clusters is on the disk: the rest of the time other writers on the volume keep
  // the clusters ext4 holds back for their delayed writes. A volume the system runs from keeps
  // its pool, counted as kept free.
  std::optional<Ext4ReservePool> pool;
  const auto emptyPool = [&] {
    if (!space.system && !pool && !cancel_) pool.emplace(target.device);
    return pool && pool->emptied();
  };
  int dirFd = -1;
  int made = ::mkdirat(mountFd, ".Corvanel", 0700) == 0 ? 0 : errno;
  if (isFull(made) && emptyPool()) made = ::mkdirat(mountFd, ".Corvanel", 0700) == 0 ? 0 : errno;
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
      // Not even a folder fits: whatever is still free cannot be reached.
      pool.reset();
      countLeft();
      post([this, pass, passes] { Q_EMIT progress(100, FillPlan::passEndText(pass + 1, passes)); });
      return {};
    }
    qCWarning(lcFill).noquote() << "cannot create the fill folder" << folder << std::strerror(e);
    return readOnlyText();
  }
  // Btrfs mounted with compress stores zeros in next to nothing; the fill folder's files, which
  // take the flag from it, are stored as written.
  if (space.fsType == kBtrfsMagic) {
    int flags = 0;
    if (::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_NOCOMP_FL;
      ::ioctl(dirFd, FS_IOC_SETFLAGS, &flags);
    }
  }
  post([this, folder] {
    folder_ = folder;
    Q_EMIT folderMade(folder);
  });
  // ext4 with bigalloc: clusters of several blocks.
  const bool bigalloc = space.extBlock > 0 && space.allocUnit > space.extBlock;
  // On ext4 a planned file's clusters are asked for whole first; with bigalloc, once that is
  // refused, the rest goes in files of four clusters at most: four runs of clusters are what an
  // inode holds, so none of them needs a block of extents, whose cluster would keep old data.
  const Reserve reserve = bigalloc ? Reserve::Only : space.extBlock > 0 ? Reserve::Try : Reserve::No;
  const qint64 tailPiece = bigalloc ? 4 * space.allocUnit : 0;

  QString error;
  Outcome outcome = Outcome::Ok;
  int err = 0;
  qint64 next = 0;  // the number of the next fill file
  for (qint64 k = 0; k < plan.count && outcome == Outcome::Ok; ++k) {
    if (cancel_) {
      outcome = Outcome::Cancelled;
      break;
    }
    const float percent = float(k + 1) * plan.onesPro;
    post([this, percent, pass, passes] {
      Q_EMIT progress(percent, FillPlan::progressText(percent, pass + 1, passes));
    });
    if (atProgress_) atProgress_(percent);
    outcome = writeWholeFile(dirFd, k, plan, reserve, &err);
    next = k + 1;
  }
  if (outcome == Outcome::Ok && plan.rest > 0) {
    outcome = cancel_ ? Outcome::Cancelled : writeRemainder(dirFd, plan.count, plan, reserve, &err);
    next = plan.count + 1;
  }
  // Once the planned files no longer fit, whatever is still free goes into further files (not on a
  // volume the system runs from, which keeps what the plan left). Clusters given back meanwhile (a
  // refused reservation) are used again only once the journal has committed them, which syncfs
  // brings about.
  const auto toTheEnd = [&] {
    for (int round = 0; round < 3 && outcome == Outcome::Full && !space.system && !cancel_; ++round) {
      ::syncfs(mountFd);
      if (freeNow(mountFd) == 0) break;
      outcome = writeToTheEnd(dirFd, &next, mountFd, plan.allocUnit, tailPiece, &err);
    }
  };
  toTheEnd();
  // The rest of the free space is full: the pool's clusters are written last, in files of their own.
  if (outcome == Outcome::Full && emptyPool()) toTheEnd();
  pool.reset();
  // Growing the folder takes no new cluster, so it is done once the volume is full.
  if (bigalloc) growFolderOverItsClusters(dirFd, space.allocUnit);
  if (outcome == Outcome::Failed) {
    error = err == EACCES || err == EPERM ? noPermissionText()
                                          : QStringLiteral("Writing the fill files failed: %1")
                                                .arg(QString::fromLocal8Bit(std::strerror(err)));
    qCWarning(lcFill).noquote() << error << "on" << folder;
  }
  if (outcome == Outcome::Cancelled) error = cancelledText();

  // Everything written reaches the disk before the files go, and their removal after.
  ::syncfs(mountFd);
  if (outcome == Outcome::Ok || outcome == Outcome::Full) countLeft();
  if (beforeRemoval_) beforeRemoval_(folder);
  // Through FUSE (exFAT) a closed file is released after close returns, and until the release
  // arrives the file system counts the emptied folder as not empty: ask again for a moment.
  Removal removed = removeFolder(mountFd, dirFd);
  for (int again = 0; removed == Removal::Stayed && again < 40; ++again) {
    ::usleep(50 * 1000);
    removed = removeFolder(mountFd, dirFd);
  }
  if (removed == Removal::Stayed) qCWarning(lcFill).noquote() << "could not remove the fill folder" << folder;
  if (removed == Removal::NotOurs)
    qCWarning(lcFill).noquote() << "the fill folder's name now holds something else; left alone:" << folder;
  ::syncfs(mountFd);
  ::close(dirFd);
  if (error.isEmpty()) post([this, pass, passes] { Q_EMIT progress(100, FillPlan::passEndText(pass + 1, passes)); });
  return error;
}

void FreeSpaceFill::fillLastUnits(int fd, qint64 allocUnit, qint64 upTo) {
  // The volume is full, but the file may end inside its last cluster, whose end keeps old data,
  // and a write refused for a whole page or chunk may leave single blocks free: zeros go on one
  // allocation unit at a time until not one more fits.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const qint64 piece = qBound<qint64>(1, allocUnit, kChunk);
  off_t at = st.st_size;
  qint64 n = at % piece ? piece - at % piece : piece;
  for (int i = 0; i < (1 << 20) && !cancel_ && (upTo <= 0 || at < upTo); ++i) {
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

FreeSpaceFill::Outcome FreeSpaceFill::reserveWhole(int fd, qint64 size, Reserve how, bool* reserved, int* err) {
  // Asked for whole, ext4 gives a file its clusters in a few long runs, not in the scraps that
  // writeback meets: a file of more runs than its inode holds needs a block of extents. Whatever
  // a refused request took goes back before the file is written.
  *reserved = how != Reserve::No && ::fallocate(fd, 0, 0, off_t(size)) == 0;
  if (how == Reserve::No || *reserved) return Outcome::Ok;
  if (::ftruncate(fd, 0) != 0) {
    *err = errno;
    return Outcome::Failed;
  }
  return how == Reserve::Only ? Outcome::Full : Outcome::Ok;
}

FreeSpaceFill::Outcome FreeSpaceFill::dropUnwritten(int fd, bool reserved, Outcome sofar, int* err) {
  // Reserved clusters past what was written would stay allocated, never written: they go.
  if (sofar == Outcome::Full && reserved && ::ftruncate(fd, ::lseek(fd, 0, SEEK_CUR)) != 0) {
    *err = errno;
    return Outcome::Failed;
  }
  return sofar;
}

FreeSpaceFill::Outcome FreeSpaceFill::writeWholeFile(int dirFd, qint64 number, const FillPlan& plan, Reserve how,
                                                    int* err) {
  const int fd = createFillFile(dirFd, number, err);
  if (fd < 0) return isFull(*err) ? Outcome::Full : Outcome::Failed;
  bool reserved = false;
  if (const Outcome r = reserveWhole(fd, plan.wholeFileSize(), how, &reserved, err); r != Outcome::Ok)
    return finishFile(fd, r, err);
  // 4000 zero bytes, one random byte and seven zero bytes, then the unit and one block of zeros.
  char head[FillPlan::kBlock + 8] = {};
  unsigned char r = 0;
  if (::getrandom(&r, 1, 0) == 1) head[FillPlan::kBlock] = char(r);
  Outcome o = writeBytes(fd, head, sizeof head, err, written_);
  if (o == Outcome::Ok) o = writeZeros(fd, plan.wholeFileSize() - qint64(sizeof head), err);
  o = dropUnwritten(fd, reserved, o, err);
  if (o == Outcome::Full) fillLastUnits(fd, plan.allocUnit);
  return finishFile(fd, o, err);
}

FreeSpaceFill::Outcome FreeSpaceFill::writeRemainder(int dirFd, qint64 number, const FillPlan& plan, Reserve how,
                                                    int* err) {
  const int fd = createFillFile(dirFd, number, err);
  if (fd < 0) return isFull(*err) ? Outcome::Full : Outcome::Failed;
  bool reserved = false;
  if (const Outcome r = reserveWhole(fd, plan.remainderFileSize(), how, &reserved, err); r != Outcome::Ok)
    return finishFile(fd, r, err);
  // Whole blocks of zeros, then the tail as "0" characters.
  const qint64 blocks = plan.rest / FillPlan::kBlock * FillPlan::kBlock;
  Outcome o = writeZeros(fd, blocks, err);
  if (o == Outcome::Ok) {
    const std::string tail(std::size_t(plan.rest - blocks), '0');
    o = writeBytes(fd, tail.data(), qint64(tail.size()), err, written_);
  }
  // Zeros up to the end of the last allocation unit.
  if (o == Outcome::Ok) o = writeZeros(fd, plan.remainderFileSize() - plan.rest, err);
  o = dropUnwritten(fd, reserved, o, err);
  if (o == Outcome::Full) fillLastUnits(fd, plan.allocUnit);
  return finishFile(fd, o, err);
}

FreeSpaceFill::Outcome FreeSpaceFill::writeToTheEnd(int dirFd, qint64* number, int mountFd, qint64 allocUnit,
                                                   qint64 piece, int* err) {
  // Bounded by what is free now, should others free space meanwhile: that is measured afterwards.
  const qint64 bound = FillPlan::wholeUnits(freeNow(mountFd) + kChunk, allocUnit);
  const qint64 size = piece > 0 ? piece : bound;
  for (qint64 done = 0; done < bound;) {
    if (cancel_) return Outcome::Cancelled;
    const int fd = createFillFile(dirFd, (*number)++, err);
    if (fd < 0) return isFull(*err) ? Outcome::Full : Outcome::Failed;
    Outcome o = writeZeros(fd, size, err);
    if (o == Outcome::Full) fillLastUnits(fd, allocUnit, size);
    done += size;
    o = finishFile(fd, o, err);
    if (o != Outcome::Ok) return o;
  }
  return Outcome::Ok;
}
