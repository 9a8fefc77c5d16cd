#pragma once
#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

// The world every screen test runs in (set up once by the test main): a resources folder of its
// own with fresh copies of the shipped settings and history database, user defaults in a private
// folder, and an invoking user whose home (with a Desktop) is a private folder too.
namespace ScreenTest {
// Sets that world up: user defaults under configDir, resources and the invoking user.
void setUpWorld(const QString& configDir);
// Writes a file (its folders made as needed) and answers its path.
QString writeFile(const QString& path, const QByteArray& bytes);
QString resourcesDir();
QString home();
// Puts back an empty history database and the shipped settings.
void resetResources();
// The srm the build made.
QString builtSrm();
// A stand-in main window for dialogs to attach to.
QWidget* mainWindow();
// Processes events until pred holds or a generous guard runs out (a hang is a failure).
bool waitFor(const std::function<bool()>& pred);
// The dialog of that class shown in a visible window, or null.
template <typename T>
T* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (T* d = w->findChild<T*>()) return d;
  return nullptr;
}
}  // namespace ScreenTest
