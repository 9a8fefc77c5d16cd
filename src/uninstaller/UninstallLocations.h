#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The folders the uninstaller lists and searches, for one user's home and this machine. Tests
// replace them with fixture folders.
struct UninstallLocations {
  // A folder of add-ons and the name endings that make an entry one (empty: every entry).
  struct PluginPlace {
    QString dir;
    QStringList suffixes;
  };
  struct FlatpakInstallation {
    QString dir;    // holds app/ and exports/
    QString scope;  // "user" or "system"
  };

  QString home;
  QStringList currentDesktops;  // the user's XDG_CURRENT_DESKTOP, empty when unknown
  QStringList applicationDirs;  // desktop entry folders, the user's first
  QStringList standaloneRoots;  // where self-contained program folders and AppImages live
  QStringList bundleRoots;      // where ".app" folders live
  QStringList widgetDirs;       // shell extension and desktop widget folders
  QList<PluginPlace> pluginPlaces;
  QStringList userIconDirs;     // the user's icon folders (an AppImage's icons go with it)
  QList<FlatpakInstallation> flatpakInstallations;

  // The related-file searches.
  QString configDir;       // preferences
  QString cacheDir;        // caches
  QString stateDir;        // logs and saved state
  QString dataDir;         // application support
  QString flatpakDataDir;  // ~/.var/app
  QString downloadDir;     // empty unless the user's download folder lies inside the home
  QStringList localCacheDirs;  // the machine's caches (only entries no package owns)
  QStringList localLogDirs;    // the machine's logs (likewise)

  static UninstallLocations current();
  static void setForTesting(const UninstallLocations& locations);
  static void clearForTesting();
  // The locations for a home, as the program uses them for the invoking user.
  static UninstallLocations forHome(const QString& home);
  // Every folder of a related-file search: none of them is ever removed itself.
  QStringList searchedFolders() const;
};
