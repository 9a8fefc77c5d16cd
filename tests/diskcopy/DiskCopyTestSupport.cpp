/*
 * Builds the files and file nodes that disk-copy tests start from, and reads back what a copy left
 * behind. lstatOf underlies node, allocated and tree, and it turns a missing entry into a zeroed
 * stat rather than an error.
 */
#include "DiskCopyTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace DiskCopyTest {

QString file(const QString& path, const QByteArray& bytes) {
  // Parent folders are made first. A file that fails to open is skipped silently, and its path is
  // still returned.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

struct stat lstatOf(const QString& path) {
  struct stat st {};
  // On failure the stat is zeroed again, so a missing entry shows st_mode 0 and no leftover
  // fields.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) st = {};
  return st;
}

// st_blocks counts 512-byte units, so 8 blocks is 4096 bytes, and a missing entry gives 0.
qint64 allocated(const QString& path) { return qint64(lstatOf(path).st_blocks) * 512; }

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FileNodePtr node(const QString& path) {
  const struct stat st = lstatOf(path);
  FileNodePtr n = FileNode::create(path, QFileInfo(path).fileName(), S_ISDIR(st.st_mode));
  // Because lstat is used, a symlink is neither a folder nor a regular file, and its size is 0.
  n->size = S_ISREG(st.st_mode) ? quint64(st.st_size) : 0;
  // Looked at now, as a listing looks at what it lists.
  if (st.st_mode != 0) n->setIdentity(st);
  return n;
}

QStringList tree(const QString& root) {
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString p = it.next();
    const bool dir = S_ISDIR(lstatOf(p).st_mode);
    // Strips the root and its slash, so root "/t" and entry "/t/a/b" give "a/b". A link to a
    // folder gets no "/".
    out << p.mid(root.size() + 1) + (dir ? "/" : "");
  }
  out.sort();
  return out;
}

}  // namespace DiskCopyTest
