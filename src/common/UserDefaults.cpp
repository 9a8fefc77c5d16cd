/*
 * Keeps the erasure pass count in the user's native settings. Each thread has its own QSettings,
 * synced on every access so that changes by other writers are seen.
 */
#include "UserDefaults.h"

#include <QSettings>

namespace {
QSettings& store() {
  static thread_local QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                                  QStringLiteral("ZQ Orvelle"), QStringLiteral("ZQ Orvelle"));
  s.sync();
  return s;
}
}  // namespace

namespace UserDefaults {
int eraserTimes() { return store().value(QStringLiteral("EraserTimes"), 0).toInt(); }
void setEraserTimes(int passes) {
  QSettings& s = store();
  s.setValue(QStringLiteral("EraserTimes"), passes);
  s.sync();
}
}  // namespace UserDefaults
