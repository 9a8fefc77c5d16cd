#include "UninstallLocations.h"

#include "InvokingUser.h"

#include <QMutex>
#include <optional>

namespace {
QMutex g_mutex;
std::optional<UninstallLocations> g_testing;
}  // namespace

UninstallLocations UninstallLocations::current() {
  {
    QMutexLocker lock(&g_mutex);
    if (g_testing) return *g_testing;
  }
  return forHome(InvokingUser::home());
}

void UninstallLocations::setForTesting(const UninstallLocations& locations) {
  QMutexLocker lock(&g_mutex);
  g_testing = locations;
}

void UninstallLocations::clearForTesting() {
  QMutexLocker lock(&g_mutex);
  g_testing.reset();
}

UninstallLocations UninstallLocations::forHome(const QString& home) {
  UninstallLocations l;
  l.home = home;
  return l;
}
