#include "EntryDecision.h"

#include "Workspace.h"

#include <QDir>

namespace EntryDecision {

bool runsNormally(int argc, const char* const* argv) {
  if (argc < 2 || !argv[1] || !argv[1][0]) return false;
  for (const char* p = argv[1]; *p; ++p)
    if (static_cast<unsigned char>(*p) > 0x7f) return false;
  return true;
}

QString outerBundleOf(const QString& innerBundle) {
  QString p = QDir::cleanPath(innerBundle);
  for (int i = 0; i < 3; ++i) {
    const qsizetype cut = p.lastIndexOf('/');
    if (cut <= 0) return QStringLiteral("/");
    p.truncate(cut);
  }
  return p;
}

bool DOVarRunLoader(const QString& innerBundle) { return Workspace::launchApplication(outerBundleOf(innerBundle)); }

}  // namespace EntryDecision
