#include "RelatedAppFilesScanner.h"

#include "CommUti.h"
#include "DpkgDatabase.h"
#include "PackageRemoval.h"
#include "Plist.h"
#include "RelatedNameMatcher.h"
#include "SharedEntries.h"
#include "UninstallCatalog.h"
#include "UninstallFs.h"
#include "UninstallLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kOwnBundle = QStringLiteral("ZQ Orvelle.app");

bool isBundle(const QString& path) {
  return path.endsWith(QLatin1String(".app")) && UninstallFs::isFolder(path) &&
         UninstallFs::isRegularFile(path + QStringLiteral("/Contents/Info.plist"));
}

QVariantMap infoDictionary(const QString& bundlePath) {
  const std::optional<QByteArray> bytes = UninstallFs::readFile(bundlePath + QStringLiteral("/Contents/Info.plist"), 4 << 20);
  const auto plist = bytes ? Plist::parse(*bytes) : std::nullopt;
  return plist ? plist->toMap() : QVariantMap();
}

void setSize(AMAppItem& item, uint64_t bytes) {
  item.sizeBytes = bytes;
  item.size = CommUti::convertVolSpace(bytes);
}

// A related file or folder as it stands: never resolved as an application.
AMAppItemPtr plainItem(const QString& path) {
  auto item = std::make_shared<AMAppItem>();
  item->path = path;
  item->name = UninstallFs::shown(QFileInfo(path).fileName());
  item->identity = UninstallFs::identityOf(path);
  item->date = UninstallFs::creationDate(path);
  item->isSystemAppStr = QStringLiteral("NO");
  setSize(*item, UninstallFs::treeSize(path));
  return item;
}

// Collects a group's items: each path once, never a path a package owns, never a searched folder,
// never an entry that applications share or the system keeps for itself.
class GroupBuilder {
 public:
  GroupBuilder(AMAppGroup& group, const DpkgDatabase& db, const QStringList& protectedFolders)
      : m_group(group), m_db(db) {
    for (const QString& f : protectedFolders) m_protected.insert(QDir::cleanPath(f));
    for (const auto& item : group)
      if (!item->path.isEmpty()) m_paths.insert(item->path);
  }

  AMAppItemPtr addPath(const QString& path) {
    if (m_paths.contains(path) || m_protected.contains(path) || m_db.owns(path)) return nullptr;
    m_paths.insert(path);
    AMAppItemPtr item = plainItem(path);
    m_group << item;
    return item;
  }

  void addItem(const AMAppItemPtr& item) { m_group << item; }

  // The direct entries of a folder that match one of the keys: all of the first key's matches,
  // then the next key's. A folder reached through a link is not searched. Matches in the
  // machine's folders are guesses the user confirms: they start unticked.
  void search(const QString& folder, const QList<const RelatedNameMatcher*>& keys, SharedEntries::Place place) {
    if (folder.isEmpty() || m_searched.contains(folder) || !UninstallFs::isPlainFolder(folder)) return;
    m_searched.insert(folder);
    const QStringList names = UninstallFs::listNames(folder);
    QStringList folded;
    folded.reserve(names.size());
    for (const QString& n : names) folded << RelatedNameMatcher::fold(n);
    for (const RelatedNameMatcher* key : keys) {
      if (!key->isUsable()) continue;
      for (qsizetype i = 0; i < names.size(); ++i) {
        if (!key->matchesFoldedName(folded.at(i)) || SharedEntries::isShared(place, names.at(i))) continue;
        if (AMAppItemPtr item = addPath(folder + QLatin1Char('/') + names.at(i)))
          item->startsUnticked = place == SharedEntries::Place::MachineFolder;
      }
    }
  }

 private:
  AMAppGroup& m_group;
  const DpkgDatabase& m_db;
  QSet<QString> m_protected;
  QSet<QString> m_paths;
  QSet<QString> m_searched;
};

// An AppImage's or program folder's icons in the user's icon folders: files named after the
// entry's Icon value, at any size of any theme.
QStringList userIcons(const QString& iconName, const QStringList& iconDirs) {
  QStringList out;
  if (iconName.isEmpty() || iconName.contains(QLatin1Char('/'))) return out;
  std::function<void(const QString&, int)> walk = [&](const QString& dir, int depth) {
    if (!UninstallFs::isPlainFolder(dir)) return;
    for (const QString& name : UninstallFs::listNames(dir)) {
      const QString path = dir + QLatin1Char('/') + name;
      if (UninstallFs::isFolder(path)) {
        if (depth < 4) walk(path, depth + 1);
      } else if (QFileInfo(name).completeBaseName() == iconName) {
        out << path;
      }
    }
  };
  for (const QString& dir : iconDirs) walk(dir, 0);
  return out;
}

}  // namespace

AMAppItemPtr RelatedAppFilesScanner::getAppItemWithFilePath(const QString& pathIn, int appFlag) {
  (void)appFlag;
  const QString path = QDir::cleanPath(pathIn);
  if (path.endsWith(QLatin1String(".desktop")) && UninstallFs::isRegularFile(path)) {
    if (AMAppItemPtr app = UninstallCatalog::applicationForDesktopEntry(path)) {
      app->size.clear();
      return app;
    }
  }
  auto item = std::make_shared<AMAppItem>();
  item->path = path;
  item->name = UninstallFs::shown(QFileInfo(path).fileName());
  item->date = UninstallFs::creationDate(path);
  item->isSystemAppStr = QStringLiteral("NO");
  if (isBundle(path)) {
    const QVariantMap info = infoDictionary(path);
    item->kind = AppKind::Bundle;
    if (item->name.endsWith(QLatin1String(".app"))) item->name.chop(4);
    item->bundleID = info.value(QStringLiteral("CFBundleIdentifier")).toString();
    item->bundleVersion = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
    item->executableName = info.value(QStringLiteral("CFBundleExecutable")).toString();
    item->isSystemApp = item->bundleID.startsWith(QLatin1String("com.apple.")) ||
                        QFileInfo(path).fileName() == kOwnBundle;
    item->isSystemAppStr = item->isSystemApp ? QStringLiteral("YES") : QStringLiteral("NO");
  }
  return item;
}

AMAppItemPtr RelatedAppFilesScanner::constructItem(const QString& path, int appFlag) {
  auto item = getAppItemWithFilePath(path, appFlag);
  item->size = QStringLiteral("0KB");
  return item;
}

AMAppItemPtr RelatedAppFilesScanner::aConstructItem(const QString& path, int appFlag) {
  auto item = getAppItemWithFilePath(path, appFlag);
  if (item->kind == AppKind::DebianPackage || item->kind == AppKind::Flatpak) {
    item->size = CommUti::convertVolSpace(item->sizeBytes);
  } else {
    setSize(*item, item->path.isEmpty() ? 0 : UninstallFs::treeSize(item->path));
  }
  return item;
}

QString RelatedAppFilesScanner::getFileSizeItem(const QString& path) {
  return CommUti::convertVolSpace(path.isEmpty() ? 0 : UninstallFs::treeSize(path));
}

AMAppGroup RelatedAppFilesScanner::relatedFilesToApplicationAtPath(const QString& path) {
  return relatedFilesToApplication(aConstructItem(path));
}

QString RelatedAppFilesScanner::packageRefusal(const QStringList& packages, const DpkgDatabase& db) {
  QStringList reasons;
  for (const QString& p : packages) {
    const QString why = db.removalRefusal(p);
    if (!why.isEmpty()) reasons << why;
  }
  return reasons.join(QStringLiteral("; "));
}

namespace {

// What the package manager's dry run said about one package row: the other packages its
// removal takes, or why it cannot run.
struct PackagePlan {
  bool known = false;
  QStringList extras;
  QString failure;
};

// One dry run for every package row together. Each package it adds goes to the row whose package
// it depends on (nearest first); one that depends on none of them goes to the first row.
QHash<QString, PackagePlan> planPackages(const QStringList& requested, const DpkgDatabase& db) {
  QHash<QString, PackagePlan> plans;
  if (requested.isEmpty()) return plans;
  const PackageRemoval::DryRun dry = PackageRemoval::dryRun(requested);
  if (!dry.ok) {
    // Asked one by one, the package manager says which of them it cannot remove.
    if (requested.size() > 1) {
      for (const QString& p : requested) plans.insert(p, planPackages({p}, db).value(p));
      return plans;
    }
    const QString essential = PackageRemoval::essentialRefusal(dry);
    plans[requested.first()] = PackagePlan{
        true, {},
        essential.isEmpty() ? QStringLiteral("The package manager cannot remove %1: %2").arg(requested.first(), dry.error)
                            : QStringLiteral("Removing %1 is refused: %2.").arg(requested.first(), essential)};
    return plans;
  }
  for (const QString& p : requested) plans[p].known = true;
  const QSet<QString> taken(dry.packages.cbegin(), dry.packages.cend());
  for (const QString& extra : dry.packages) {
    if (requested.contains(extra)) continue;
    QString owner;
    QList<QString> queue{extra};
    QSet<QString> seen{extra};
    for (qsizetype i = 0; i < queue.size() && owner.isEmpty(); ++i) {
      const DpkgPackage* p = db.package(queue[i]);
      if (!p) continue;
      for (const QString& dep : p->depends) {
        if (requested.contains(dep)) {
          owner = dep;
          break;
        }
        if (taken.contains(dep) && !seen.contains(dep)) {
          seen.insert(dep);
          queue << dep;
        }
      }
    }
    plans[owner.isEmpty() ? requested.first() : owner].extras << extra;
  }
  return plans;
}

AMAppGroup buildGroup(const AMAppItemPtr& app, const UninstallLocations& locations, const DpkgDatabase& db);
void applyPlan(AMAppGroup& group, const PackagePlan& plan, const DpkgDatabase& db);

}  // namespace

AMAppGroup RelatedAppFilesScanner::relatedFilesToApplication(const AMAppItemPtr& app) {
  const QList<AMAppGroup> groups = relatedFilesToApplications({app});
  return groups.isEmpty() ? AMAppGroup() : groups.first();
}

QList<AMAppGroup> RelatedAppFilesScanner::relatedFilesToApplications(const QList<AMAppItemPtr>& apps) {
  const UninstallLocations locations = UninstallLocations::current();
  const auto db = DpkgDatabase::shared();
  QStringList requested;
  for (const AMAppItemPtr& app : apps)
    if (app && app->kind == AppKind::DebianPackage && !app->packageName.isEmpty() &&
        !requested.contains(app->packageName))
      requested << app->packageName;
  // The package manager's dry run takes a while: the searches run meanwhile, side by side.
  QFuture<QHash<QString, PackagePlan>> plansFuture =
      QtConcurrent::run([requested, db] { return planPackages(requested, *db); });
  QList<AMAppItemPtr> present;
  for (const AMAppItemPtr& app : apps)
    if (app) present << app;
  QList<AMAppGroup> groups = QtConcurrent::blockingMapped<QList<AMAppGroup>>(
      present, [&](const AMAppItemPtr& app) { return buildGroup(app, locations, *db); });
  const QHash<QString, PackagePlan> plans = plansFuture.result();
  for (AMAppGroup& g : groups)
    if (g.first()->kind == AppKind::DebianPackage && !g.first()->packageName.isEmpty())
      applyPlan(g, plans.value(g.first()->packageName), *db);
  return groups;
}

namespace {

// The package manager's verdict on a package row: why it is refused, and the packages it takes
// along, right after the application.
void applyPlan(AMAppGroup& group, const PackagePlan& plan, const DpkgDatabase& db) {
  const AMAppItemPtr& app = group.first();
  if (!plan.failure.isEmpty()) {
    app->refusal = plan.failure;
  } else if (!plan.known) {
    app->refusal = QStringLiteral("The package manager cannot remove %1.").arg(app->packageName);
  } else {
    const QString why = RelatedAppFilesScanner::packageRefusal(QStringList{app->packageName} + plan.extras, db);
    app->refusal = why.isEmpty() ? QString() : QStringLiteral("Removing %1 is refused: %2.").arg(app->packageName, why);
  }
  qsizetype at = 1;
  for (const QString& other : plan.extras) {
    auto item = std::make_shared<AMAppItem>();
    item->kind = AppKind::DebianPackage;
    item->name = other;
    item->bundleID = other;
    item->packageName = other;
    item->removedWith = app->name;
    item->isSystemAppStr = QStringLiteral("NO");
    if (const DpkgPackage* p = db.package(other)) {
      item->bundleVersion = p->version;
      setSize(*item, db.installedBytes(other));
    } else {
      setSize(*item, 0);
    }
    group.insert(at++, item);
  }
}

AMAppGroup buildGroup(const AMAppItemPtr& app, const UninstallLocations& locations, const DpkgDatabase& dbRef) {
  AMAppGroup group;
  group << app;
  const DpkgDatabase* db = &dbRef;
  GroupBuilder builder(group, *db, locations.searchedFolders());
  // What the removal may take is what this search sees now.
  if (app->kind != AppKind::DebianPackage && app->kind != AppKind::Flatpak && !app->path.isEmpty())
    app->identity = UninstallFs::identityOf(app->path);

  // A user's shortcut to a program the system owns: the entry, the link it ran through when that
  // lies in the user's folders (removed as a link) and its icons. Nothing is searched by its name.
  if (app->kind == AppKind::Shortcut) {
    if (!app->programPath.isEmpty() && UninstallFs::isBelow(app->programPath, locations.home) &&
        UninstallFs::isLink(app->programPath))
      builder.addPath(app->programPath);
    for (const QString& icon : userIcons(app->iconName, locations.userIconDirs)) builder.addPath(icon);
    return group;
  }

  QString nameKey = app->name;
  if (app->kind == AppKind::Bundle) {
    const QVariantMap info = infoDictionary(app->path);
    nameKey = info.value(QStringLiteral("CFBundleName")).toString();
    if (nameKey.isEmpty()) nameKey = info.value(QStringLiteral("CFBundleExecutable")).toString();
  }
  if (nameKey.trimmed().isEmpty()) return group;
  const QString idKey = app->bundleID;
  if (idKey.trimmed().isEmpty()) return group;

  // What leaves with a program the safe remover takes: its own menu entry and icons.
  if (!app->desktopEntry.isEmpty() && app->desktopEntry != app->path &&
      UninstallFs::isBelow(app->desktopEntry, locations.home))
    builder.addPath(app->desktopEntry);
  // The user's own copies of a system entry go with it.
  if (app->fromSystem)
    for (const QString& copy : UninstallCatalog::userCopiesOf(app->systemDesktopId)) builder.addPath(copy);
  if (app->kind == AppKind::Standalone || app->kind == AppKind::Bundle)
    for (const QString& icon : userIcons(app->iconName, locations.userIconDirs)) builder.addPath(icon);

  const RelatedNameMatcher::KeyKind idKind = app->kind == AppKind::DebianPackage
                                                 ? RelatedNameMatcher::KeyKind::Package
                                                 : RelatedNameMatcher::KeyKind::Identifier;
  const RelatedNameMatcher name(nameKey, RelatedNameMatcher::KeyKind::Name);
  const RelatedNameMatcher id(idKey, idKind);
  const QString exec = app->kind == AppKind::Flatpak ? QString() : app->executableName;
  const bool execDiffers = !exec.isEmpty() && RelatedNameMatcher::fold(exec) != RelatedNameMatcher::fold(nameKey) &&
                           RelatedNameMatcher::fold(exec) != RelatedNameMatcher::fold(idKey);
  const RelatedNameMatcher program(execDiffers ? exec : QString(), RelatedNameMatcher::KeyKind::Identifier);
  const QList<const RelatedNameMatcher*> keys{&name, &id, &program};

  // The machine's caches and logs are searched only with what the system wrote: the package's
  // name, a system Flatpak's id, the system entry's desktop id.
  QString machineKey;
  RelatedNameMatcher::KeyKind machineKind = RelatedNameMatcher::KeyKind::Identifier;
  if (app->fromSystem) {
    if (app->kind == AppKind::DebianPackage) {
      machineKey = app->packageName;
      machineKind = RelatedNameMatcher::KeyKind::Package;
    } else if (app->kind == AppKind::Flatpak && app->installation == QLatin1String("system")) {
      machineKey = app->packageName;
    } else {
      machineKey = app->systemDesktopId;
    }
  }
  const RelatedNameMatcher machine(machineKey, machineKind);
  const QList<const RelatedNameMatcher*> machineKeys{&machine};

  using SharedEntries::Place;
  builder.search(locations.configDir, keys, Place::UserFolder);  // preferences
  builder.search(locations.cacheDir, keys, Place::UserFolder);   // caches
  for (const QString& dir : locations.localCacheDirs) builder.search(dir, machineKeys, Place::MachineFolder);
  builder.search(locations.stateDir, keys, Place::UserFolder);   // logs and saved state
  for (const QString& dir : locations.localLogDirs) builder.search(dir, machineKeys, Place::MachineFolder);
  builder.search(locations.dataDir, keys, Place::UserFolder);    // application support
  if (app->kind == AppKind::Flatpak) builder.search(locations.flatpakDataDir, {&id}, Place::UserFolder);
  builder.search(locations.downloadDir, keys, Place::UserFolder);  // downloads
  return group;
}

}  // namespace
