#include "NodeTreeOperator.h"

#include <QFile>


quint64 NodeTreeOperator::getOneFileSizeWithPath(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return quint64(st.st_size);
}

bool NodeTreeOperator::listFolder(const QString& path, std::vector<Entry>* out, const std::atomic<bool>* stop) {
  return FolderEntries::read(path, out, stop);
}

QString NodeTreeOperator::childPath(const QString& folder, const QString& name) {
  return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}
