/*
 * Decides which paths may be removed and removes them through SafeFs descriptors. The constructor
 * gathers the protected searched folders and the machine roots that lie outside the home. refusal
 * checks a path's form and place; remove sends home paths to removeBeneath with the user's rights
 * and other paths with root rights beneath the deepest matching root. removeBeneath opens the
 * root, walks to the parent, stats the entry, checks its identity and mount status, removes the
 * tree and confirms the result with a fresh stat.
 */
#include "SafeRemover.h"

#include "DpkgDatabase.h"
#include "UninstallFs.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// isBelow(folder, path) holds when path contains folder, so this is true for the folder itself or
// any ancestor of it.
bool isAtOrAbove(const QString& path, const QString& folder) {
  return path == folder || UninstallFs::isBelow(folder, path);
}

}  // namespace

SafeRemover::SafeRemover(const UninstallLocations& locations, const SafeFs::UserRights& user)
    : m_locations(locations), m_user(user) {
  for (const QString& f : locations.searchedFolders()) m_protected << QDir::cleanPath(f);
  QStringList system = locations.localCacheDirs + locations.localLogDirs + locations.standaloneRoots +
                       locations.bundleRoots + locations.widgetDirs;
  for (const auto& p : locations.pluginPlaces) system << p.dir;
  system << QStringLiteral("/usr/local/share/applications");
  // Roots equal to, above or inside the home are dropped, so a path in the home is handled only
  // with the user's rights. Duplicates are skipped.
  for (const QString& root : system) {
    const QString clean = QDir::cleanPath(root);
    if (!isAtOrAbove(clean, QDir::cleanPath(locations.home)) && !UninstallFs::isBelow(clean, locations.home) &&
        !m_systemRoots.contains(clean))
      m_systemRoots << clean;
  }
}

QString SafeRemover::refusal(const QString& path) const {
  if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) return QStringLiteral("not an absolute path");
  // The path must already be in clean form: "/a/b/" cleans to "/a/b", so it is refused.
  if (QDir::cleanPath(path) != path || path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")))
    return QStringLiteral("not a plain path");
  if (path == QLatin1String("/")) return QStringLiteral("the root folder is never removed");
  if (isAtOrAbove(path, QDir::cleanPath(m_locations.home))) return QStringLiteral("the home folder is never removed");
  for (const QString& f : m_protected)
    if (isAtOrAbove(path, f)) return QStringLiteral("a searched folder is never removed");
  const bool inHome = UninstallFs::isBelow(path, QDir::cleanPath(m_locations.home));
  bool inSystem = false;
  for (const QString& root : m_systemRoots) inSystem = inSystem || UninstallFs::isBelow(path, root);
  if (!inHome && !inSystem) return QStringLiteral("outside the folders the uninstaller removes from");
  if (DpkgDatabase::shared()->owns(path)) return QStringLiteral("a package owns it: the package manager removes it");
  return {};
}

SafeRemover::Outcome SafeRemover::remove(const QString& path, const SafeFs::Identity& expected) const {
  const QString why = refusal(path);
  if (!why.isEmpty()) return Outcome{false, false, UninstallFs::shown(path) + QStringLiteral(": ") + why};
  const QString home = QDir::cleanPath(m_locations.home);
  if (UninstallFs::isBelow(path, home)) return removeBeneath(home, path, &m_user, expected, expected.known());
  QString best;
  // refusal has passed and the path is outside the home, so some root contains it. With roots
  // "/var/cache" and "/var/cache/x", the path "/var/cache/x/y" uses "/var/cache/x".
  for (const QString& root : m_systemRoots)
    if (UninstallFs::isBelow(path, root) && root.size() > best.size()) best = root;
  return removeBeneath(best, path, nullptr, expected, expected.known());
}

SafeRemover::Outcome SafeRemover::removeBeneath(const QString& root, const QString& path,
                                                const SafeFs::UserRights* user, const SafeFs::Identity& expected,
                                                bool mustBeThere) {
  Outcome out;
  const QString shownPath = UninstallFs::shown(path);
  // When the expected object must exist, NotFound is reported as changed. Otherwise NotFound
  // counts as ok and wasMissing, and any other failure is not ok and carries its own message.
  auto missing = [&](const SafeFs::Failure& failure) {
    if (failure.problem == SafeFs::Problem::NotFound && mustBeThere) {
      out.message = shownPath + QStringLiteral(": ") + QString::fromLatin1(SafeFs::describe(SafeFs::Problem::Changed));
      return;
    }
    out.ok = out.wasMissing = failure.problem == SafeFs::Problem::NotFound;
    out.message = QString::fromStdString(failure.message());
  };
  auto work = [&] {
    SafeFs::Failure failure;
    const std::string rootPath = UninstallFs::encodePath(root).toStdString();
    SafeFs::Fd rootFd = SafeFs::openPath(rootPath, O_RDONLY | O_DIRECTORY, SafeFs::Mounts::Cross, &failure);
    if (!rootFd) {
      missing(failure);
      return;
    }
    // For root "/var/log" and path "/var/log/app/x.log", rel is "app/x.log", the parent is "app"
    // and the name is "x.log". For root "/", only the leading slash is dropped.
    const QString rel = path.mid(root == QLatin1String("/") ? 1 : root.size() + 1);
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    const std::string name = UninstallFs::encodePath(slash < 0 ? rel : rel.mid(slash + 1)).toStdString();
    SafeFs::Fd parentFd;
    if (slash >= 0) {
      // Beneath any root other than "/", the walk to the parent may not cross a mount.
      const SafeFs::Mounts mounts = root == QLatin1String("/") ? SafeFs::Mounts::Cross : SafeFs::Mounts::Stay;
      parentFd = SafeFs::openBeneath(rootFd.get(), UninstallFs::encodePath(rel.left(slash)).toStdString(),
                                     O_RDONLY | O_DIRECTORY, mounts, &failure);
      if (!parentFd) {
        missing(failure);
        return;
      }
    }
    const int dirFd = slash >= 0 ? parentFd.get() : rootFd.get();
    struct stat st {};
    if (!SafeFs::statAt(dirFd, name, st, &failure)) {
      missing(failure);
      return;
    }
    // Something other than what the scan saw now sits at the path, so it is left alone.
    if (expected.known() && !expected.matches(st)) {
      out.message = shownPath + QStringLiteral(": ") + QString::fromLatin1(SafeFs::describe(SafeFs::Problem::Changed));
      return;
    }
    if (S_ISDIR(st.st_mode) && SafeFs::isMountPointAt(dirFd, name)) {
      out.message = shownPath + QStringLiteral(": a mount point is never removed");
      return;
    }
    const SafeFs::RemoveResult r =
        SafeFs::removeTree(dirFd, name, SafeFs::Identity::of(st), {}, shownPath.toStdString());
    struct stat after {};
    // Success is judged by a second stat finding nothing, not by r.ok. A reported success with the
    // entry still present gives "still there".
    const bool gone = !SafeFs::statAt(dirFd, name, after, &failure) && failure.problem == SafeFs::Problem::NotFound;
    out.ok = gone;
    if (!gone) out.message = r.ok ? shownPath + QStringLiteral(": still there") : QString::fromStdString(r.message());
  };
  // The work runs under the user's rights only for a non-root user. If those rights cannot be
  // taken, this message replaces the outcome.
  if (user && !user->isRoot()) {
    if (!SafeFs::runAs(*user, work)) {
      out.ok = false;
      out.message = shownPath + QStringLiteral(": the user's rights could not be taken");
    }
  } else {
    work();
  }
  return out;
}

bool SafeRemover::isGone(const QString& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link still counts as present. Any error other than
  // ENOENT also returns false.
  return ::lstat(UninstallFs::encodePath(path).constData(), &st) != 0 && errno == ENOENT;
}
