/*
 * Filesystem queries for the uninstaller, made on native byte paths and, for paths in the invoking
 * user's home, with that user's rights. asOwnerOf decides per path whether to wrap a query in
 * asUser, which takes the user's rights for the thread and caches them by uid. resolveHome gives
 * the home's real path, following only root-owned links. userHome caches that path until the
 * invoking user's home changes, and inUserHome moves paths given under the nominal home onto it.
 * Stat-style checks use lstat, so a link is seen as itself and not as its target.
 */
#include "UninstallFs.h"

#include "CommUti.h"
#include "InvokingUser.h"
#include "NativeName.h"
#include "SafeFs.h"

#include <QDir>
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

QByteArray encodePath(const QString& path) { return NativeName::encode(path); }

QString decodePath(const QByteArray& bytes) { return NativeName::decode(bytes); }

QString shown(const QString& path) { return NativeName::shown(path); }

QString resolveHome(const QString& home) {
  const QString clean = QDir::cleanPath(home);
  // A relative home is returned as given.
  if (!clean.startsWith(QLatin1Char('/'))) return home;
  // Walks the path one component at a time, so each link can be judged by its owner before it is
  // followed.
  QList<QByteArray> parts = encodePath(clean).split('/');
  QByteArray done;  // the real path so far; empty for "/"
  int links = 0;
  while (!parts.isEmpty()) {
    const QByteArray part = parts.takeFirst();
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      // ".." drops the last real component; from "/a" or the root, done becomes empty.
      done.truncate(std::max<qsizetype>(done.lastIndexOf('/'), 0));
      continue;
    }
    const QByteArray next = done + '/' + part;
    struct stat st {};
    // Any component that cannot be stat-ed leaves the given home as the answer.
    if (::lstat(next.constData(), &st) != 0) return home;
    if (S_ISLNK(st.st_mode)) {
      // Only a link the system's administrator made is the system's layout.
      if (st.st_uid != 0 || ++links > 40) return home;
      QByteArray target(PATH_MAX, '\0');
      const ssize_t len = ::readlink(next.constData(), target.data(), size_t(target.size()));
      // An empty target, or one that fills the whole PATH_MAX buffer, gives up and returns the
      // given home.
      if (len <= 0 || len >= target.size()) return home;
      target.truncate(len);
      // An absolute target restarts from the root, and a relative one continues from the link's
      // folder. Either way its parts go before the remaining ones: a link to "/data/home" with "u"
      // left becomes "", "data", "home", "u".
      if (target.startsWith('/')) done.clear();
      parts = target.split('/') + parts;
      continue;
    }
    done = next;
  }
  // A home that leads to the root folder is no home of one user's.
  return done.isEmpty() ? home : decodePath(done);
}

QString userHome() {
  static QMutex mutex;
  static QString given, resolved;
  const QString home = InvokingUser::home();
  QMutexLocker lock(&mutex);
  // An empty result is recomputed on every call, so an empty home is never cached.
  if (home != given || resolved.isEmpty()) {
    given = home;
    resolved = resolveHome(home);
  }
  return resolved;
}

QString inUserHome(const QString& path) {
  const QString given = QDir::cleanPath(InvokingUser::home());
  const QString real = userHome();
  // No rewriting when the two names agree or the home is the root.
  if (given.isEmpty() || given == real || given == QLatin1String("/")) return path;
  if (path == given) return real;
  // With given /home/u and real /data/home/u, the path /home/u/.config becomes
  // /data/home/u/.config.
  if (isBelow(path, given)) return real + path.mid(given.size());
  return path;
}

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
    // Computed once per uid; asking for a different user replaces the cache.
    if (!cached || cached->uid != user.uid) {
      bool valid = false;
      SafeFs::UserRights r = SafeFs::UserRights::of(user.uid, &valid);
      if (!valid) return false;
      cached = std::move(r);
    }
    // Copied out under the lock, so the cache may change once the lock is released.
    rights = cached;
  }
  // taken lives until the function returns, so fn runs while those rights are held.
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
  const QString clean = QDir::cleanPath(path);
  // The home by the name the password database gives and by its real path: both are the user's.
  for (const QString& home : {QDir::cleanPath(user.home), userHome()})
    if (!home.isEmpty() && home != QLatin1String("/") && (clean == home || isBelow(clean, home)))
      return asUser(user, fn);
  // Paths outside both homes run with the caller's own rights.
  fn();
  return true;
}

}  // namespace

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes) {
  std::optional<QByteArray> out;
  asOwnerOf(path, [&] {
    std::string bytes;
    // A negative limit is clamped to 0; nothing is set when the read fails.
    if (SafeFs::readRegularFile(encodePath(path).toStdString(), size_t(std::max<qint64>(maxBytes, 0)), bytes))
      out = QByteArray::fromStdString(bytes);
  });
  return out;
}

bool userMayRun(const QString& path) {
  bool may = false;
  // Always under the invoking user's rights, wherever the path is; if those cannot be taken, may
  // stays false.
  asUser(InvokingUser::current(), [&] {
    struct stat st {};
    const QByteArray name = encodePath(path);
    // AT_EACCESS: judged by the rights this thread holds, not by the process's real user.
    may = ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) == 0;
  });
  return may;
}

QStringList listNames(const QString& dir) {
  QStringList out;
  asOwnerOf(dir, [&] {
    DIR* d = ::opendir(encodePath(dir).constData());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
      // Skips the two self entries; the other names are decoded from native bytes.
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      out << decodePath(e->d_name);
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
    // budget counts every entry across the whole walk, folders included, and is shared by
    // reference, so recursion stops everywhere once it runs out; a budget of 2 over three files
    // yields two.
    if (--budget < 0) break;
    unsigned char type = e->d_type;
    // When the filesystem gives no type, fstatat supplies one without following links, so a link
    // is neither walked nor listed.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    const QByteArray path = dir + '/' + e->d_name;
    // depth 0 is dir itself, so with maxDepth 0 only its direct files are listed and no folder is
    // entered.
    if (type == DT_DIR && depth < maxDepth)
      walkFiles(path, depth + 1, maxDepth, budget, out);
    else if (type == DT_REG)
      out << decodePath(path);
  }
  ::closedir(d);
}

}  // namespace

QStringList regularFilesBelow(const QString& dir, int maxDepth, int budget) {
  QStringList out;
  asOwnerOf(dir, [&] { walkFiles(encodePath(dir), 0, maxDepth, budget, out); });
  return out;
}

namespace {

// lstat of path, asked with the rights of the user whose home holds it.
bool lstatOf(const QString& path, struct stat& st) {
  bool ok = false;
  asOwnerOf(path, [&] { ok = ::lstat(encodePath(path).constData(), &st) == 0; });
  return ok;
}

}  // namespace

bool isPlainPath(const QString& path) {
  bool same = false;
  asOwnerOf(path, [&] {
    // realpath follows every link; the path is plain only when resolving leaves its cleaned form
    // unchanged, and false when it cannot be resolved.
    char* resolved = ::realpath(encodePath(path).constData(), nullptr);
    if (!resolved) return;
    same = decodePath(resolved) == QDir::cleanPath(path);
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
    // Only ENOENT counts as missing; a failure such as a denied permission does not.
    missing = ::lstat(encodePath(path).constData(), &st) != 0 && errno == ENOENT;
  });
  return missing;
}

bool isLink(const QString& path) {
  struct stat st {};
  return lstatOf(path, st) && S_ISLNK(st.st_mode);
}

// A strict descendant by text alone: /home/u/x is below /home/u, while /home/u itself and /home/us
// are not; below "/" lies any longer absolute path.
bool isBelow(const QString& path, const QString& root) {
  if (root.isEmpty() || path.size() <= root.size()) return false;
  if (root == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
  return path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

QDateTime creationDate(const QString& path) {
  struct statx sx {};
  bool got = false;
  asOwnerOf(path, [&] {
    got = ::statx(AT_FDCWD, encodePath(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0;
  });
  // A path that cannot be stat-ed is dated now.
  if (!got) return QDateTime::currentDateTime();
  // Birth time when the filesystem reports it, else modification time; nanoseconds are cut to
  // milliseconds.
  const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

uint64_t fileSize(const QString& path) {
  struct stat st {};
  // For a link this is the link's own size; 0 when it cannot be stat-ed.
  return lstatOf(path, st) ? uint64_t(st.st_size) : 0;
}

// Unlike the other queries, this does not go through asOwnerOf, so it runs with the caller's own
// rights.
uint64_t treeSize(const QString& path) { return CommUti::sizeOfNativePath(encodePath(path).toStdString()); }

SafeFs::Identity identityOf(const QString& path) {
  struct stat st {};
  // An empty Identity when the path cannot be stat-ed.
  return lstatOf(path, st) ? SafeFs::Identity::of(st) : SafeFs::Identity{};
}

}  // namespace UninstallFs
