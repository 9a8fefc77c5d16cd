// The outer bundle's program: records who opened it in the application's settings, asks for
// administrator rights and starts the application nested in its folder with the start argument,
// then ends without waiting for it.
#include "RunScript.h"

#include <QDir>
#include <QFileInfo>

int main() {
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  // Contents/MacOS/launcher → the outer bundle.
  const QString outer = QDir::cleanPath(QFileInfo(self).absolutePath() + "/../..");
  return RunScript::main(outer);
}
