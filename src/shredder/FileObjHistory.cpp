#include "FileObjHistory.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace FileObjHistory {

bool stillExists(const QString& path) {
  struct stat st {};
  // Anything but "not there" counts as there: an item we cannot even look at was not erased.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 || errno != ENOENT;
}

void judge(const FileObjList& items) {
  for (const FileObjPtr& f : items)
    f->failStr = stillExists(f->url) ? QStringLiteral("Failed") : QStringLiteral("Erased");
}

QVector<HistoryItem> toHistoryItems(const FileObjList& items) {
  QVector<HistoryItem> out;
  out.reserve(items.size());
  for (const FileObjPtr& f : items) out.append({f->url, f->failStr});
  return out;
}

}  // namespace FileObjHistory
