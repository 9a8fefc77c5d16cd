#include "UninstallFs.h"

#include "InvokingUser.h"
#include "SafeFs.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>

namespace UninstallFs {

namespace {

// Runs fn with the invoking user's rights; false, without running fn, when they cannot be taken.
template <typename Fn>
bool asUser(const UserAccount& user, Fn&& fn) {
  // Without root's rights there is nothing to give up (and no right to change groups).
  if (user.uid == 0 || ::geteuid() != 0) {
    fn();
    return true;
  }
  static QMutex mutex;
  static std::optional<SafeFs::UserRights> cached;
  std::optional<SafeFs::UserRights> rights;
  {
    QMutexLocker lock(&mutex);
    if (!cached || cached->uid != user.uid) {
      bool valid = false;
      SafeFs::UserRights r = SafeFs::UserRights::of(user.uid, &valid);
      if (!valid) return false;
      cached = std::move(r);
    }
    rights = cached;
  }
  const SafeFs::ThreadRights taken(*rights);
  if (!taken.valid()) return false;
  fn();
  return true;
}

// Runs fn with the rights of the user whose home holds path (as the caller otherwise); false,
// without running fn, when those rights cannot be taken.
template <typename Fn>
bool asOwnerOf(const QString& path, Fn&& fn) {
  const UserAccount user = InvokingUser::current();
  const QString home = QDir::cleanPath(user.home);
  const QString clean = QDir::cleanPath(path);
  if (home.isEmpty() || home == QLatin1String("/") || (clean != home && !isBelow(clean, home))) {
    fn();
    return true;
  }
  return asUser(user, fn);
}

}  // namespace

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes) {
  std::optional<QByteArray> out;
  asOwnerOf(path, [&] {
    std::string bytes;
    if (SafeFs::readRegularFile(QFile::encodeName(path).toStdString(), size_t(std::max<qint64>(maxBytes, 0)), bytes))
      out = QByteArray::fromStdString(bytes);
  });
  return out;
}

bool userMayRun(const QString& path) {
  bool may = false;
  asUser(InvokingUser::current(), [&] {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // AT_EACCESS: judged by the rights this thread holds, not by the process's real user.
    may = ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) == 0;
  });
  return may;
}

QStringList listNames(const QString& dir) {
  QStringList out;
  asOwnerOf(dir, [&] {
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      out << QFile::decodeName(e->d_name);
    }
    ::closedir(d);
  });
  return out;
}

namespace {

void walkFiles(const QByteArray& dir, int depth, int maxDepth, int& budget, QStringList& out) {
  DIR* d = ::opendir(dir.constData());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (--budget < 0) break;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    const QByteArray path = dir + '/' + e->d_name;
    if (type == DT_DIR && depth < maxDepth)
      walkFiles(path, depth + 1, maxDepth, budget, out);
    else if (type == DT_REG)
      out << QFile::decodeName(path);
  }
  ::closedir(d);
}

}  // namespace

QStringList regularFilesBelow(const QString& dir, int maxDepth, int budget) {
  QStringList out;
  asOwnerOf(dir, [&] { walkFiles(QFile::encodeName(dir), 0, maxDepth, budget, out); });
  return out;
}

namespace {

// lstat of path, asked with the rights of the user whose home holds it.
bool lstatOf(const QString& path, struct stat& st) {
  bool ok = false;
  asOwnerOf(path, [&] { ok = ::lstat(QFile::encodeName(path).constData(), &st) == 0; });
  return ok;
}

}  // namespace

bool isPlainPath(const QString& path) {
  bool same = false;
  asOwnerOf(path, [&] {
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved) return;
    same = QFile::decodeName(resolved) == QDir::cleanPath(path);
    std::free(resolved);
  });
  return same;
}

bool isPlainFolder(const QString& dir) { return isFolder(dir) && isPlainPath(dir); }

bool isFolder(const QString& path) {
  struct stat st {};
  return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString& path) {
  struct stat st {};
  return lstatOf(path, st) && S_ISREG(st.st_mode);
}

bool exists(const QString& path) {
  struct stat st {};
  return lstatOf(path, st);
}

bool isMissing(const QString& path) {
  bool missing = false;
  asOwnerOf(path, [&] {
    struct stat st {};
    missing = ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
  });
  return missing;
}

bool isLink(const QString& path) {
  struct stat st {};
  return lstatOf(path, st) && S_ISLNK(st.st_mode);
}

bool isBelow(const QString& path, const QString& root) {
  if (root.isEmpty() || path.size() <= root.size()) return false;
  if (root == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
  return path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

QDateTime creationDate(const QString& path) {
  struct statx sx {};
  bool got = false;
  asOwnerOf(path, [&] {
    got = ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0;
  });
  if (!got) return QDateTime::currentDateTime();
  const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

uint64_t fileSize(const QString& path) {
  struct stat st {};
  return lstatOf(path, st) ? uint64_t(st.st_size) : 0;
}

}  // namespace UninstallFs
