#include "FileObjHistory.h"

#include "NativeName.h"
#include <cerrno>
#include <sys/stat.h>

namespace FileObjHistory {

bool stillExists(const QString& path) {
  struct stat st {};
  // Anything but "not there" counts as there: an item we cannot even look at was not erased.
  return ::lstat(NativeName::encode(path).constData(), &st) == 0 || errno != ENOENT;
}

QString hardLinkedText() { return QStringLiteral("Not erased: other hard links keep its data"); }
QString holdsHardLinkedText() { return QStringLiteral("Not erased: other hard links keep data of files in it"); }
QString changedText() { return QStringLiteral("Not erased: changed since it was chosen"); }

void judge(const FileObjList& items, const FileObjList& runList) {
  for (const FileObjPtr& f : items) {
    // Whether or not something stands at its path now, the object chosen was not erased.
    if (f->keptWhy == changedText()) {
      f->failStr = f->keptWhy;
      continue;
    }
    if (stillExists(f->url)) {
      f->failStr = QStringLiteral("Failed");
      continue;
    }
    f->failStr = f->keptWhy.isEmpty() ? QStringLiteral("Erased") : f->keptWhy;
    if (!f->isDir || !f->keptWhy.isEmpty()) continue;
    const QString inside = f->url + QLatin1Char('/');
    for (const FileObjPtr& r : runList)
      if (r && !r->keptWhy.isEmpty() && r->url.startsWith(inside)) {
        f->failStr = holdsHardLinkedText();
        break;
      }
  }
}

bool erased(const FileObj& item) { return item.failStr == QLatin1String("Erased"); }

QVector<HistoryItem> toHistoryItems(const FileObjList& items) {
  QVector<HistoryItem> out;
  out.reserve(items.size());
  for (const FileObjPtr& f : items) out.append({NativeName::shown(f->url), f->failStr});
  return out;
}

}  // namespace FileObjHistory
