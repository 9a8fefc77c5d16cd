#pragma once
#include "AMAppItem.h"

#include <QString>
#include <QStringList>

class DpkgDatabase;

// Turns a path into an item and collects an application's related files: the entries of the
// invoking user's XDG folders (and the machine's unowned /var/cache and /var/log entries) whose
// names begin with the application's name, identifier or program name. Stateless; runs on the
// calling thread, so callers keep it off the GUI thread.
class RelatedAppFilesScanner {
 public:
  // A desktop entry resolves to its application (package, Flatpak, AppImage or folder); a ".app"
  // folder reads its Info.plist; anything else is a plain item named after its last component.
  // No size. appFlag is accepted and not used.
  static AMAppItemPtr getAppItemWithFilePath(const QString& path, int appFlag = 0);
  // The same with size "0KB" (rows are sized lazily).
  static AMAppItemPtr constructItem(const QString& path, int appFlag = 0);
  // The same with the size computed.
  static AMAppItemPtr aConstructItem(const QString& path, int appFlag = 0);
  // The size text of a path (a package's installed size for a package item's entry is not
  // meant here: this is the file tree's size). An empty path counts as 0.
  static QString getFileSizeItem(const QString& path);

  // The application first (sized), then, for a package, the other packages its removal would
  // take, then what else leaves with it (an AppImage's desktop entry and icons), then the related
  // files in the order: preferences, caches, logs, saved state, application support, downloads,
  // the machine's caches and logs. Each path once.
  // A package row is refused (app->refusal) when its removal would take a package the system or
  // this program needs. A user's shortcut gets its link and icons only. The machine's caches and
  // logs are searched only with the keys the system wrote, and their matches start unticked.
  static AMAppGroup relatedFilesToApplicationAtPath(const QString& path);
  static AMAppGroup relatedFilesToApplication(const AMAppItemPtr& app);
  // The groups of several applications, with one dry run of the package manager for all their
  // packages together; each package it adds shows in the group of the package it depends on.
  static QList<AMAppGroup> relatedFilesToApplications(const QList<AMAppItemPtr>& apps);
  // Why a removal that takes these packages is refused, or empty.
  static QString packageRefusal(const QStringList& packages, const DpkgDatabase& db);
};
