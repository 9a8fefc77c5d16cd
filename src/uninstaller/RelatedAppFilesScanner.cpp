#include "RelatedAppFilesScanner.h"

#include "CommUti.h"

#include <QFileInfo>

AMAppItemPtr RelatedAppFilesScanner::getAppItemWithFilePath(const QString& path, int appFlag) {
  (void)appFlag;
  auto item = std::make_shared<AMAppItem>();
  item->path = path;
  item->name = QFileInfo(path).fileName();
  item->isSystemAppStr = QStringLiteral("NO");
  return item;
}

AMAppItemPtr RelatedAppFilesScanner::constructItem(const QString& path, int appFlag) {
  auto item = getAppItemWithFilePath(path, appFlag);
  item->size = QStringLiteral("0KB");
  return item;
}

AMAppItemPtr RelatedAppFilesScanner::aConstructItem(const QString& path, int appFlag) {
  auto item = getAppItemWithFilePath(path, appFlag);
  item->size = getFileSizeItem(path);
  return item;
}

QString RelatedAppFilesScanner::getFileSizeItem(const QString& path) {
  return CommUti::convertVolSpace(path.isEmpty() ? 0 : CommUti::sizeOfFileRef(path));
}

AMAppGroup RelatedAppFilesScanner::relatedFilesToApplicationAtPath(const QString& path) {
  return relatedFilesToApplication(aConstructItem(path));
}

AMAppGroup RelatedAppFilesScanner::relatedFilesToApplication(const AMAppItemPtr& app) { return {app}; }
