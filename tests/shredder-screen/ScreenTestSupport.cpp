/*
 * Gives every screen test one shared scratch world: a temporary folder that lasts the whole
 * process, holding a resources copy and a fake home, with the app's resource path and invoking
 * user pointed at them. setUpWorld must run before any test touches user defaults, resources or
 * the user, and resetResources can be called again to restore fresh copies.
 */
#include "ScreenTestSupport.h"

#include "InvokingUser.h"
#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace ScreenTest {

namespace {
// Made on first call and removed only at process exit, so every path built below stays the same
// across tests.
QTemporaryDir& root() {
  static QTemporaryDir dir;
  return dir;
}
}  // namespace

void setUpWorld(const QString& configDir) {
  ::setenv("XDG_CONFIG_HOME", configDir.toLocal8Bit().constData(), 1);
  resetResources();
  ResourcePaths::setResourcesDirForTesting(resourcesDir());
  InvokingUser::setForTesting({QStringLiteral("alice"), home(), 1000, 1000});
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

QString resourcesDir() { return root().path() + "/Resources"; }
QString home() { return root().path() + "/home/alice"; }

void resetResources() {
  QDir().mkpath(resourcesDir());
  QDir().mkpath(home() + "/Desktop");
  for (const char* name : {"TamblewickBase.plist", "DataBase.db"}) {
    const QString target = resourcesDir() + "/" + name;
    QFile::remove(target);
    // The empty database the build keeps aside: the one in the bundle holds what runs recorded.
    const QString from = QLatin1String(name) == QLatin1String("DataBase.db")
                             ? QStringLiteral(ORVELLE_BUILD_DIR "/defaults/DataBase.db")
                             : QStringLiteral(ORVELLE_RESOURCES_DIR "/") + name;
    QFile::copy(from, target);
    // Gives the copy owner read and write only, whatever mode its source had.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
}

QString builtSrm() { return QStringLiteral(ORVELLE_RESOURCES_DIR "/srm"); }

QWidget* mainWindow() {
  static QWidget* w = [] {
    auto* m = new QWidget;
    m->setGeometry(100, 100, 920, 640);
    return m;
  }();
  return w;
}

bool waitFor(const std::function<bool()>& pred) {
  // 600000 ms is ten minutes, and each loop pass handles events for at most 20 ms.
  QDeadlineTimer guard(600000);
  while (!pred() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return pred();
}

}  // namespace ScreenTest
