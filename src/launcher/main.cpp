// The outer bundle's program: records who opened it in the application's settings, asks for
// administrator rights and starts the application nested in its folder with the start argument,
// then ends without waiting for it. When the rights are not obtained it says why, in a dialog when
// it can show one, and ends with a status that is not 0.
#include "CommandLine.h"
#include "RightsRefusedViewController.h"
#include "RunScript.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
  if (CommandLine::answerInfoOption(argc, argv, ORVELLE_VERSION)) return 0;
  if (argc > 1) {
    std::fprintf(stderr, "zq-orvelle: unknown option %s\n\n%s", argv[1], qPrintable(CommandLine::helpText()));
    return 64;
  }
  if (!CommandLine::displayNamed()) {
    std::fprintf(stderr, "zq-orvelle: ZQ Orvelle needs a graphical desktop session, and no display is set "
                         "(DISPLAY or WAYLAND_DISPLAY).\n");
    return 1;
  }
  RunScript::setRefusalPresenter([](RunScript::Refusal, const RunScript::RefusalText& text) {
    if (CommandLine::displayReachable()) showRightsRefused(text.title, text.text);
  });
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  // Contents/MacOS/launcher → the outer bundle.
  const QString outer = QDir::cleanPath(QFileInfo(self).absolutePath() + "/../..");
  return RunScript::main(outer);
}
