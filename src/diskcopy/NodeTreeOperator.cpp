/*
 * Static helpers over lstat and FolderEntries that give a file's length, a folder's entries and
 * joined byte paths.
 */
#include "NodeTreeOperator.h"

#include <QFile>


quint64 NodeTreeOperator::getOneFileSizeWithPath(const QString& path) {
  struct stat st {};
  // lstat does not follow links, so a link to a regular file also yields 0.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return quint64(st.st_size);
}

bool NodeTreeOperator::listFolder(const QString& path, std::vector<Entry>* out, const std::atomic<bool>* stop) {
  return FolderEntries::read(path, out, stop);
}

bool NodeTreeOperator::listFolder(const QByteArray& path, std::vector<Entry>* out, const std::atomic<bool>* stop) {
  return FolderEntries::read(path, out, stop);
}

QByteArray NodeTreeOperator::childPath(const QByteArray& folder, const QByteArray& name) {
  return folder == "/" ? '/' + name : folder + '/' + name;
}
