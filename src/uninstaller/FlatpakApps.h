#pragma once
#include "CommandRunner.h"
#include "UninstallLocations.h"

#include <QString>

// Flatpak applications, where Flatpak is installed: which desktop entries it exported, and an
// application's version, installed files and removal.
class FlatpakApps {
 public:
  struct Ref {
    QString id;
    QString scope;       // "user" or "system"
    QString installDir;  // the installation holding app/<id>
    bool valid() const { return !id.isEmpty(); }
  };

  // The application behind a desktop entry, when the entry lies in an installation's exported
  // entries; its id is the entry's X-Flatpak value, else the entry's file name less ".desktop".
  static Ref refForEntry(const QString& entryPath, const QString& flatpakKey, const UninstallLocations& locations);
  // The folder holding every deployed version of the application.
  static QString appDir(const Ref& ref);
  // The newest release version in the application's metainfo (or appdata), empty when none.
  static QString version(const Ref& ref);
  static QString versionFromMetainfo(const QByteArray& xml);
  static bool isValidId(const QString& id);
  static bool available();
  // flatpak uninstall of the id in its own installation (a user's with that user's rights).
  static CommandResult uninstall(const Ref& ref, const QString& userName);
  // Judged by effect: the application's folder is gone.
  static bool isRemoved(const Ref& ref);
};
