#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex g_lock;
QString g_override;

// The executable's folder, also before the application object exists (the launcher and early
// start-up need it).
QString executableDir() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}
}  // namespace

namespace ResourcePaths {

QString bundleDir() {
  // Contents/MacOS/<exe> → the bundle two levels above the executable's folder.
  return QDir::cleanPath(executableDir() + "/../..");
}

QString resourcesDir() {
  {
    QMutexLocker l(&g_lock);
    if (!g_override.isEmpty()) return g_override;
  }
  return QDir::cleanPath(executableDir() + "/../Resources");
}

QString resource(const QString& name) { return resourcesDir() + "/" + name; }

void setResourcesDirForTesting(const QString& dir) {
  QMutexLocker l(&g_lock);
  g_override = dir;
}

}  // namespace ResourcePaths

#include <sys/stat.h>
#include <unistd.h>

namespace ResourcePaths {
QString trustedTool(const QString& name) {
  const QString path = resource(name);
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return {};
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return {};
  if (!(st.st_mode & S_IXUSR)) return {};
  return path;
}
}  // namespace ResourcePaths
