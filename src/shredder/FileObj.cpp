/*
 * Builds list records from lstat data, filling in name, size, type, device, inode and file-type
 * bits; every new record starts ticked.
 */
#include "FileObj.h"

#include "NativeName.h"

namespace {
// Trailing slashes are dropped but a lone "/" stays: "/a/b/" gives "b" and "/" gives "/".
QString lastComponent(const QString& path) {
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? p : p.mid(slash + 1);
}
}  // namespace

QString FileObj::pathExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // No extension for a leading or trailing dot: ".profile" and "a." give empty, and "a.tar.gz"
  // gives "gz".
  if (dot <= 0 || dot == name.size() - 1) return {};
  return name.mid(dot + 1);
}

FileObjPtr FileObj::fromStat(const QString& path, bool isDir, const struct stat& st) {
  auto f = std::make_shared<FileObj>();
  f->url = path;
  f->name = lastComponent(path);
  f->size = static_cast<qint64>(st.st_size);
  f->isDir = isDir;
  f->type = isDir ? QStringLiteral("Folder") : pathExtension(f->name);
  f->isSelect = true;
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->kind = st.st_mode & S_IFMT;
  f->setIsSSD();
  return f;
}

FileObjPtr FileObj::buildFileObj(const QString& path, bool isDir) {
  struct stat st {};
  // lstat reads a link itself, not its target; on failure the record keeps zeros, so its size is
  // 0.
  if (::lstat(NativeName::encode(path).constData(), &st) != 0) st = {};
  return fromStat(path, isDir, st);
}

FileObjPtr FileObj::listItem(const QString& path, bool isDir) {
  FileObjPtr f = buildFileObj(path, isDir);
  // Folders are listed with size 0 rather than the size of their directory entry.
  if (isDir) f->size = 0;
  return f;
}

bool FileObj::isFileSymbolicLink(const QString& path) {
  struct stat st {};
  return ::lstat(NativeName::encode(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void FileObj::setIsSymbolicLink() { isSymbolicLink = isFileSymbolicLink(url); }
