/*
 * Reads the bundled plist again at each call and compares the path exactly with the values under
 * the keys "0" up to the entry count minus 1.
 */
#include "SystemFolder.h"

#include "Plist.h"
#include "ResourcePaths.h"

#include <QVariantMap>

bool SystemFolder::isSystemFileWithFilePath(const QString& path) {
  const std::optional<QVariant> plist = Plist::readFile(ResourcePaths::resource(QStringLiteral("SystemFile.plist")));
  if (!plist) return false;
  const QVariantMap dict = plist->toMap();
  // Keys that are not such numbers still add to the count, but they are never looked up.
  for (qsizetype j = 0; j < dict.size(); ++j) {
    if (dict.value(QString::number(j)).toString() == path) return true;
  }
  return false;
}
