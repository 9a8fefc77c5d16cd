#include "UninstallFs.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>

namespace UninstallFs {

QStringList listNames(const QString& dir) {
  QStringList out;
  DIR* d = ::opendir(QFile::encodeName(dir).constData());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out << QFile::decodeName(e->d_name);
  }
  ::closedir(d);
  return out;
}

bool isPlainFolder(const QString& dir) {
  if (!isFolder(dir)) return false;
  char* resolved = ::realpath(QFile::encodeName(dir).constData(), nullptr);
  if (!resolved) return false;
  const bool same = QFile::decodeName(resolved) == QDir::cleanPath(dir);
  std::free(resolved);
  return same;
}

bool isFolder(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isLink(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isBelow(const QString& path, const QString& root) {
  if (root.isEmpty() || path.size() <= root.size()) return false;
  if (root == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
  return path.startsWith(root) && path.at(root.size()) == QLatin1Char('/');
}

QDateTime creationDate(const QString& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) != 0)
    return QDateTime::currentDateTime();
  const auto& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

uint64_t fileSize(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

}  // namespace UninstallFs
