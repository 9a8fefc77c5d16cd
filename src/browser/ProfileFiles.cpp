/*
 * Gives checked access to files under the user's home. Each call first turns its path into an
 * Anchor: an open descriptor of the parent folder, reached through SafeFs below the home, plus the
 * last name. It then works on that name with the *at system calls, without following links.
 * linkOnTheWay and unreadableWhy walk the same components one by one to explain a path that anchor
 * refused. deleteFileWithPath uses several of the others: it removes folders through
 * SafeFs::removeTree, and takes an exclusive ToGetDB hold before removing a SQLite file and its
 * side files.
 */
#include "ProfileFiles.h"

#include "SafeFs.h"
#include "ToGetDB.h"
#include "TreeWalk.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Two stat results name the same entry when device and inode both match; this shows whether a name
// was replaced between a stat and a later step.
bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Reads the first 16 bytes and compares them with the SQLite header string. A short file, a link
// (refused by O_NOFOLLOW) or a failed open all count as no database. O_NONBLOCK keeps the open
// from waiting should the name now be a FIFO.
bool startsLikeSqlite(int dirFd, const std::string& name) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char head[16] = {};
  const bool yes = ::read(fd, head, sizeof head) == sizeof head && std::memcmp(head, "SQLite format 3\0", 16) == 0;
  ::close(fd);
  return yes;
}

// Unlinks only while the name still refers to the entry described by seen, so an entry swapped in
// after the stat is left alone.
bool removeEntryAt(int dirFd, const std::string& name, const struct stat& seen) {
  return SafeFs::isStill(dirFd, name, SafeFs::Identity::of(seen)) && ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

}  // namespace

// Closes only a real descriptor; a moved-from Anchor holds -1.
ProfileFiles::Anchor::~Anchor() {
  if (fd_ >= 0) ::close(fd_);
}

// The home is kept cleaned so that the prefix comparisons below match the cleaned paths they are
// given.
ProfileFiles::ProfileFiles(QString home) : home_(QDir::cleanPath(std::move(home))) {}

std::optional<ProfileFiles::Anchor> ProfileFiles::anchor(const QString& path) const {
  // An empty home or the root would put the whole file system in reach, so both are refused.
  if (home_.isEmpty() || home_ == QLatin1String("/")) return std::nullopt;
  const QString clean = QDir::cleanPath(path);
  // The path must lie strictly below the home: with home "/home/a", both "/home/a" itself and
  // "/home/ab/x" fail this test.
  if (!clean.startsWith(home_ + '/')) return std::nullopt;
  // Example: home "/home/a" and path "/home/a/.mozilla/firefox/p" give parts ".mozilla",
  // "firefox", "p". The folder opened below is ".mozilla/firefox" and the Anchor's name is "p".
  const QStringList parts = clean.mid(home_.size() + 1).split('/', Qt::SkipEmptyParts);
  if (parts.isEmpty() || parts.contains(QStringLiteral(".."))) return std::nullopt;
  SafeFs::Fd homeFd = SafeFs::openPath(QFile::encodeName(home_).toStdString(), O_RDONLY | O_DIRECTORY);
  if (!homeFd.valid()) return std::nullopt;
  const QString folder = parts.mid(0, parts.size() - 1).join('/');
  // openBeneath walks the folder components from the home descriptor and does not cross onto
  // another mount.
  SafeFs::Fd dir = SafeFs::openBeneath(homeFd.get(), QFile::encodeName(folder).toStdString(), O_RDONLY | O_DIRECTORY,
                                       SafeFs::Mounts::Stay);
  // The descriptor passes to the Anchor, which closes it when it is destroyed.
  const int fd = dir.release();
  return Anchor(fd, QFile::encodeName(parts.last()).toStdString());
}

QString ProfileFiles::linkOnTheWay(const QString& path) const {
  if (home_.isEmpty() || home_ == QLatin1String("/")) return {};
  const QString clean = QDir::cleanPath(path);
  if (!clean.startsWith(home_ + '/')) return {};
  SafeFs::Fd dir = SafeFs::openPath(QFile::encodeName(home_).toStdString(), O_RDONLY | O_DIRECTORY);
  if (!dir.valid()) return {};
  // walked grows with each component so the path reported is the one of the link found. Example:
  // with home "/home/a" and ".config" a link, "/home/a/.config/x" yields "/home/a/.config".
  QString walked = home_;
  for (const QString& part : clean.mid(home_.size() + 1).split('/', Qt::SkipEmptyParts)) {
    const QByteArray name = QFile::encodeName(part);
    walked += '/' + part;
    struct stat st {};
    // A component that cannot be stat'ed, for example one that does not exist, ends the walk with
    // no link reported.
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISLNK(st.st_mode)) return walked;
    // A file before the end means the later components cannot exist, so nothing is reported.
    if (!S_ISDIR(st.st_mode)) return {};
    // Each folder is opened O_PATH and O_NOFOLLOW from the previous descriptor, so the walk stays
    // on the entries it has just checked.
    dir.reset(::openat(dir.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) return {};
  }
  return {};
}

QString ProfileFiles::unreadableWhy(const QString& path) const {
  if (home_.isEmpty() || home_ == QLatin1String("/")) return {};
  const QString clean = QDir::cleanPath(path);
  if (!clean.startsWith(home_ + '/')) return {};
  SafeFs::Fd dir = SafeFs::openPath(QFile::encodeName(home_).toStdString(), O_RDONLY | O_DIRECTORY);
  // When the home itself cannot be opened, that is the reason, with the errno of the failed open.
  if (!dir.valid()) return QStringLiteral("%1 cannot be opened: %2").arg(home_, QString::fromLocal8Bit(std::strerror(errno)));
  const QStringList parts = clean.mid(home_.size() + 1).split('/', Qt::SkipEmptyParts);
  QString walked = home_;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QByteArray name = QFile::encodeName(parts[i]);
    const QString parent = walked;
    walked += '/' + parts[i];
    const bool last = i + 1 == parts.size();
    struct stat st {};
    if (::fstatat(dir.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // ENOENT, or ENOTDIR where a non-folder sits on the way, means the path is simply not there,
      // which is no reason.
      if (errno == ENOENT || errno == ENOTDIR) return {};
      // Other stat failures, such as EACCES, are laid on the parent folder that could not be
      // searched.
      return QStringLiteral("%1 cannot be opened: %2").arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISLNK(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode) && SafeFs::isMountPointAt(dir.get(), name.toStdString()))
      return QStringLiteral("%1 is a mount point: left alone").arg(walked);
    if (!S_ISDIR(st.st_mode)) {
      // A non-folder before the last component means the path cannot exist.
      if (!last) return {};
      if (!S_ISREG(st.st_mode)) return QStringLiteral("%1 is not a regular file: left alone").arg(walked);
      // The last entry, a regular file, is opened for reading once and closed at once, only to
      // prove it can be read.
      const int fd = ::openat(dir.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return QStringLiteral("%1 cannot be read: %2").arg(walked, QString::fromLocal8Bit(std::strerror(errno)));
      ::close(fd);
      return {};
    }
    // Folders on the way need to be searched, the last one listed as well.
    SafeFs::Fd next(::openat(dir.get(), name.constData(),
                             (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // An O_PATH descriptor opens without search permission, so faccessat with AT_EACCESS on "."
    // checks the effective right to search the folder. Clearing next sends the failure into the
    // report below.
    if (next.valid() && !last && ::faccessat(next.get(), ".", X_OK, AT_EACCESS) != 0) next.reset();
    if (!next.valid())
      return QStringLiteral("%1 cannot be opened: %2").arg(walked, QString::fromLocal8Bit(std::strerror(errno)));
    // The folder just checked becomes the base for the next component.
    dir = std::move(next);
  }
  return {};
}

bool ProfileFiles::entryStat(const QString& path, struct stat* st) const {
  const std::optional<Anchor> a = anchor(path);
  // Fails both for a missing entry and for a path anchor refuses.
  return a && ::fstatat(a->dirFd(), a->name().c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ProfileFiles::exists(const QString& path) const {
  struct stat st {};
  return entryStat(path, &st);
}

bool ProfileFiles::isPlainFile(const QString& path) const {
  struct stat st {};
  // st_nlink == 1 excludes a file that has another hard link elsewhere.
  return entryStat(path, &st) && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

int64_t ProfileFiles::fileSizeWithPath(const QString& path) const {
  const std::optional<Anchor> a = anchor(path);
  struct stat st {};
  // Gives 0 both for a missing entry and for a refused path.
  if (!a || ::fstatat(a->dirFd(), a->name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (S_ISREG(st.st_mode)) return int64_t(st.st_size);
  // Links, devices and other non-regular entries count as 0.
  if (!S_ISDIR(st.st_mode)) return 0;
  int64_t total = 0;
  TreeWalk::walkAt(a->dirFd(), a->name(), QFile::encodeName(path).toStdString(), TreeWalk::Options{},
                   [&](const TreeWalk::Entry& e, bool) {
    // The walk's top entry must be the one stat'ed above; if the folder was replaced in between,
    // the walk stops and nothing is summed. Example: files of 10 and 20 bytes plus a subfolder
    // holding 5 bytes give 35.
    if (e.depth == 0 && !sameEntry(e.st, st)) return TreeWalk::Action::Stop;
    if (S_ISREG(e.st.st_mode)) total += int64_t(e.st.st_size);
    return TreeWalk::Action::Continue;
  });
  return total;
}

std::optional<QStringList> ProfileFiles::getAllFileWithPath(const QString& path) const {
  const std::optional<Anchor> a = anchor(path);
  if (!a) return std::nullopt;
  // O_NOFOLLOW and O_DIRECTORY make a link or a non-folder yield nothing.
  const int fd = ::openat(a->dirFd(), a->name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // On success the DIR owns fd and closedir closes it; on failure fd is closed here.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return std::nullopt;
  }
  QStringList names;
  while (const dirent* de = ::readdir(d)) {
    const char* n = de->d_name;
    // Skips exactly "." and ".."; names such as ".x" or "..." are kept.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    names << QFile::decodeName(n);
  }
  ::closedir(d);
  names.sort();
  return names;
}

std::optional<QByteArray> ProfileFiles::readFile(const QString& path, qint64 maxBytes) const {
  const std::optional<Anchor> a = anchor(path);
  if (!a) return std::nullopt;
  const int fd = ::openat(a->dirFd(), a->name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The type is checked on the open descriptor, so it is the object actually read that must be
  // regular.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  QFile f;
  // With AutoCloseHandle the QFile closes fd when f goes out of scope; if open fails, fd is closed
  // here instead.
  if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  // At most maxBytes are returned, by default 64 << 20 bytes.
  return f.read(maxBytes);
}

std::optional<QByteArray> ProfileFiles::linkTarget(const QString& path) const {
  const std::optional<Anchor> a = anchor(path);
  if (!a) return std::nullopt;
  char buf[4096];
  const ssize_t n = ::readlinkat(a->dirFd(), a->name().c_str(), buf, sizeof buf);
  // A target that fills the whole buffer may be cut off, so it is refused.
  if (n < 0 || size_t(n) >= sizeof buf) return std::nullopt;
  return QByteArray(buf, qsizetype(n));
}

bool ProfileFiles::isWriteLocked(const QString& path, pid_t* holder) const {
  // Reset first so that every false return leaves holder at 0.
  if (holder) *holder = 0;
  const std::optional<Anchor> a = anchor(path);
  if (!a) return false;
  SafeFs::Fd fd(::openat(a->dirFd(), a->name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Asked as an open-file-description lock, the kernel reports every other holder, this process's
  // own fcntl locks included; the pid comes with fcntl locks only.
  struct flock probe {};
  // The zeroed l_start and l_len cover the whole file, and the zeroed l_pid is what F_OFD_GETLK
  // requires.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // F_UNLCK coming back means no lock conflicts with a write lock.
  if (::fcntl(fd.get(), F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
  if (holder && probe.l_pid > 0) *holder = probe.l_pid;
  return true;
}

ProfileFiles::Removal ProfileFiles::deleteFileWithPath(const QString& path, QString* why) const {
  if (why) why->clear();
  const std::optional<Anchor> a = anchor(path);
  if (!a) {
    // Not there, or out of reach: the caller has asked unreadableWhy which of the two.
    if (const QString reason = unreadableWhy(path); !reason.isEmpty()) {
      if (why) *why = reason;
      return Removal::Failed;
    }
    return Removal::Missing;
  }
  const int dirFd = a->dirFd();
  const char* name = a->name().c_str();
  struct stat st {};
  // An entry that vanished between anchor and this stat counts as Missing.
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Removal::Missing;

  bool ok = false;
  if (S_ISDIR(st.st_mode)) {
    // removeTree receives the identity seen here, so it acts only on that folder.
    const SafeFs::RemoveResult r =
        SafeFs::removeTree(dirFd, a->name(), SafeFs::Identity::of(st), {}, QFile::encodeName(path).toStdString());
    if (!r.ok) {
      qWarning("---%s", r.message().c_str());
      if (why) *why = QString::fromStdString(r.message());
    }
    ok = r.ok;
  } else if (S_ISREG(st.st_mode) && startsLikeSqlite(dirFd, a->name())) {
    std::unique_ptr<ToGetDB::ExclusiveHold> hold;
    // Only Busy stops the removal. The hold, if taken, lives until this branch ends and so covers
    // the unlinks below.
    if (ToGetDB::holdExclusively(QDir::cleanPath(path), &hold) == ToGetDB::HoldResult::Busy) {
      qWarning("---%s is in use: left alone", qUtf8Printable(path));
      if (why) *why = QStringLiteral("%1 is in use by a running program").arg(path);
      return Removal::InUse;
    }
    ok = removeEntryAt(dirFd, a->name(), st);
    // Each of "name-journal", "name-wal" and "name-shm" that exists as a regular file is unlinked;
    // a failure there turns ok false.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      const std::string side = a->name() + suffix;
      struct stat sst {};
      if (::fstatat(dirFd, side.c_str(), &sst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sst.st_mode))
        ok = ::unlinkat(dirFd, side.c_str(), 0) == 0 && ok;
    }
  } else {
    ok = removeEntryAt(dirFd, a->name(), st);
  }
  // Judged by effect: the entry that was seen must be gone.
  struct stat now {};
  // Both a missing name and a name now on another inode count as gone.
  const bool gone = ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, st);
  qInfo("---%s", qUtf8Printable(path));
  // Removed needs both the steps to succeed and the entry to be gone.
  if (gone && ok) return Removal::Removed;
  // A reason already set by removeTree is kept; otherwise errno as left by the calls above is
  // reported.
  if (why && why->isEmpty())
    *why = QStringLiteral("%1 could not be removed: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  return Removal::Failed;
}
