#pragma once
#include <QString>
#include <QStringList>

// The folders the uninstaller lists and searches. Built from the invoking user's home and the XDG
// data folders; tests replace it with fixture folders.
struct UninstallLocations {
  QString home;
  QStringList applicationDirs;   // desktop entry folders, the user's first
  QStringList standaloneRoots;   // where self-contained program folders and AppImages live
  QStringList bundleRoots;       // where ".app" folders live
  QStringList widgetDirs;        // shell extension and desktop widget folders
  QStringList pluginDirs;        // add-on folders
  QStringList userIconDirs;      // the user's icon folders (an AppImage's icons go with it)
  QStringList localDomainDirs;   // the machine's folders searched for unowned entries
  QString downloadDir;           // empty when the user's download folder is the home itself

  static UninstallLocations current();
  static void setForTesting(const UninstallLocations& locations);
  static void clearForTesting();
  // The locations for a home, as the program uses them for the invoking user.
  static UninstallLocations forHome(const QString& home);
};
