#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace {
QMutex g_lock;
QString g_override;
}  // namespace

namespace ResourcePaths {

QString bundleDir() {
  // Contents/MacOS/<exe> → the bundle two levels above the executable's folder.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../..");
}

QString resourcesDir() {
  {
    QMutexLocker l(&g_lock);
    if (!g_override.isEmpty()) return g_override;
  }
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources");
}

QString resource(const QString& name) { return resourcesDir() + "/" + name; }

void setResourcesDirForTesting(const QString& dir) {
  QMutexLocker l(&g_lock);
  g_override = dir;
}

}  // namespace ResourcePaths
