#include "AppDelegate.h"
#include "EntryDecision.h"
#include "MyNSApplication.h"
#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// The application's bundle, from the executable's own path: Contents/MacOS/<exe>.
QString ownBundle() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return QDir::cleanPath(QFileInfo(exe).absolutePath() + "/../..");
}
}  // namespace

int main(int argc, char** argv) {
  if (!EntryDecision::runsNormally(argc, argv) && EntryDecision::DOVarRunLoader(ownBundle())) return 0;
  QCoreApplication::setOrganizationName(QStringLiteral("ZQ Orvelle"));
  QCoreApplication::setApplicationName(QStringLiteral("ZQ Orvelle"));
  MyNSApplication app(argc, argv);
  AppDelegate delegate;
  delegate.awakeFromNib();
  if (!delegate.applicationDidFinishLaunching()) return 0;
  const int status = app.exec();
  delegate.applicationWillTerminate();
  return status;
}
