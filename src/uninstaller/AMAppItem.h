#pragma once
#include "SafeFs.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// How a listed item came onto this machine, which decides how it leaves it.
enum class AppKind {
  File,           // a plain file or folder (a related file, a user's widget or add-on): the safe remover
  DebianPackage,  // owned by dpkg: the package manager, never file by file
  Flatpak,        // a Flatpak application: flatpak uninstall of its id
  Standalone,     // an AppImage or a self-contained folder no package owns: the safe remover
  Bundle,         // a ".app" folder with Contents/Info.plist: the safe remover
  Shortcut,       // a user's own desktop entry for a program the system owns: only the entry goes
};

// One row of the uninstaller (application, widget, add-on) or one related file. Items travel as
// shared pointers: the screen's selections compare them by identity.
class AMAppItem {
 public:
  AMAppItem();
  AMAppItem(const QIcon& image, const QString& name, const QString& path, const QString& bundleID,
            const QString& bundleVersion, const QDateTime& date, const QString& isSystemAppStr,
            const QString& size);

  // A copy carries NO in isSystemApp, bIsSelected and bIsGetSize whatever this item holds; the
  // other fields are carried over.
  std::shared_ptr<AMAppItem> copy() const;

  QIcon image;            // empty in the engine; the screen fills it from iconName on the GUI thread
  QString name;
  // The file or folder; for a package or Flatpak app its desktop entry. Its bytes as UninstallFs
  // carries names: shown through UninstallFs::shown, removed by its real name.
  QString path;
  QString bundleID;       // package name, Flatpak id, desktop id, or the bundle's CFBundleIdentifier
  bool isSystemApp = false;
  QString bundleVersion;
  QDateTime date;
  bool bIsSelected = false;
  QString isSystemAppStr;
  QString size;           // display text; "0KB" until computed
  bool bIsGetSize = false;

  AppKind kind = AppKind::File;
  QString packageName;    // Debian package or Flatpak id that removing this item removes
  QString installation;   // Flatpak: "user" or "system"
  QString desktopEntry;   // the desktop entry the application was found through
  QString iconName;       // the entry's Icon value: a theme name or an absolute file
  QString executableName; // the program's file name, a third search key where it differs
  QString programPath;    // the program as the entry names it (a shortcut's link is removed as a link)
  // The id of the system desktop entry the row came from; with the package name and a system
  // Flatpak's id the only keys that may search the machine's own caches and logs.
  QString systemDesktopId;
  bool fromSystem = false;      // the row comes from what the system wrote, not from a user's file
  bool startsUnticked = false;  // a guess the user confirms: the sheet shows it unticked
  QString removedWith;          // a package the package manager takes with this application
  uint64_t sizeBytes = 0; // the number behind size, when computed
  // What the scan found at path (device and inode): the removal takes only that object. Unknown
  // when the scan found nothing there.
  SafeFs::Identity identity;
  // Set when removing this item would be refused (a package that takes an Essential or required
  // package with it); the text says why.
  QString refusal;
  // Why the item is still there after a removal run; set on the GUI thread.
  QString failure;
};

using AMAppItemPtr = std::shared_ptr<AMAppItem>;
// One uninstall group: the application first, then what goes with it.
using AMAppGroup = QList<AMAppItemPtr>;
