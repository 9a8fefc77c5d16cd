// The outer bundle's program: starts the application nested in its folder with the start
// argument and ends without waiting for it.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const QString exe = QFileInfo(self).absolutePath() + "/ZQ Orvelle.app/Contents/MacOS/ZQ Orvelle";
  if (!QProcess::startDetached(exe, {QStringLiteral("en*imwarxbvxq*")})) {
    std::fprintf(stderr, "launcher: cannot start %s\n", qPrintable(exe));
    return 1;
  }
  return 0;
}
