#include "UninstallCatalog.h"

#include "CommUti.h"
#include "DesktopEntry.h"
#include "DpkgDatabase.h"
#include "FlatpakApps.h"
#include "RelatedAppFilesScanner.h"
#include "UninstallFs.h"
#include "UninstallLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QString kOwnBundle = QStringLiteral("ZQ Orvelle.app");
// Where the package puts the bundle now, and where earlier packages put it.
const QStringList kOwnFolders{QStringLiteral("/usr/lib/zq-orvelle"), QStringLiteral("/opt/zq-orvelle")};
const QString kOwnDesktopId = QStringLiteral("zq-orvelle");

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

bool isOwnProgram(const QString& path) {
  if (path.contains(QLatin1Char('/') + kOwnBundle + QLatin1Char('/')) || path.endsWith(QLatin1Char('/') + kOwnBundle))
    return true;
  for (const QString& folder : kOwnFolders)
    if (path == folder || UninstallFs::isBelow(path, folder)) return true;
  return false;
}

void setSize(AMAppItem& item, uint64_t bytes) {
  item.sizeBytes = bytes;
  item.size = CommUti::convertVolSpace(bytes);
}

// The row of a Flatpak application: its id stands for the package, its installation for the scope.
void fillFlatpak(AMAppItem& item, const FlatpakApps::Ref& ref) {
  item.kind = AppKind::Flatpak;
  item.bundleID = ref.id;
  item.packageName = ref.id;
  item.installation = ref.scope;
  item.executableName.clear();
  item.bundleVersion = FlatpakApps::version(ref);
  setSize(item, UninstallFs::treeSize(FlatpakApps::appDir(ref)));
}

// The folders a bare program name is looked up in, as a session's PATH has them (the user's own
// first, for the user's entries only).
QStringList programFolders(const UninstallLocations& locations, bool userEntry) {
  QStringList dirs{QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"),  QStringLiteral("/bin"),
                   QStringLiteral("/usr/games"),     QStringLiteral("/usr/local/games"), QStringLiteral("/usr/sbin"),
                   QStringLiteral("/sbin")};
  if (userEntry) dirs.prepend(locations.home + QStringLiteral("/.local/bin"));
  return dirs;
}

// Where a desktop entry's program is: an absolute path as it stands, a bare name looked up in the
// program folders.
QString programPath(const QString& program, const UninstallLocations& locations, bool userEntry) {
  if (program.isEmpty()) return {};
  // An entry names the home by the name the password database gives; the home's real path is
  // the one every check here knows.
  if (program.startsWith(QLatin1Char('/'))) return UninstallFs::inUserHome(QDir::cleanPath(program));
  if (program.contains(QLatin1Char('/'))) return {};
  for (const QString& dir : programFolders(locations, userEntry)) {
    const QString candidate = dir + QLatin1Char('/') + program;
    if (UninstallFs::exists(candidate)) return candidate;
  }
  return {};
}

bool isExecutableProgram(const QString& program, const UninstallLocations& locations, bool userEntry) {
  // A user's entry learns no more of the machine than the user could.
  auto executable = [userEntry](const QString& path) {
    return userEntry ? UninstallFs::userMayRun(path) : QFileInfo(path).isExecutable();
  };
  if (program.startsWith(QLatin1Char('/'))) return executable(program);
  if (program.contains(QLatin1Char('/'))) return false;
  for (const QString& dir : programFolders(locations, userEntry))
    if (executable(dir + QLatin1Char('/') + program)) return true;
  return false;
}

// Programs that only start another one: the file name says nothing about the application.
bool isLauncherProgram(const QString& name) {
  static const QStringList launchers{"flatpak", "env", "sh", "bash", "dash", "python", "python3", "perl", "java",
                                     "wine", "mono", "gjs", "node", "electron", "snap", "xdg-open", "pkexec", "sudo"};
  return launchers.contains(name);
}

QString desktopId(const QString& dir, const QString& entryPath) {
  QString id = QDir(dir).relativeFilePath(entryPath);
  id.replace(QLatin1Char('/'), QLatin1Char('-'));
  if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
  return id;
}

void fillPackage(AMAppItem& item, const QString& package, const DpkgDatabase& db) {
  item.kind = AppKind::DebianPackage;
  item.packageName = package;
  item.bundleID = package;
  if (const DpkgPackage* p = db.package(package)) {
    item.bundleVersion = p->version;
    setSize(item, db.installedBytes(package));
  }
  item.isSystemApp = db.isSystemPackage(package) || package == DpkgDatabase::ownPackage() || isOwnProgram(item.path);
}

// The top folder of a program below one of the roots, when the program lies in a folder of its
// own there that no package owns.
QString programFolder(const QString& program, const QStringList& roots, const DpkgDatabase& db) {
  for (const QString& root : roots) {
    if (!UninstallFs::isBelow(program, root)) continue;
    const QString top = root + QLatin1Char('/') + program.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0);
    if (top == program || !UninstallFs::isFolder(top) || db.owns(top) || db.owns(program)) return {};
    return top;
  }
  return {};
}

AMAppItemPtr programFolderItem(AMAppItemPtr item, const QString& top, const DesktopEntry& entry) {
  if (top.endsWith(QLatin1String(".app")) && UninstallFs::isRegularFile(top + QStringLiteral("/Contents/Info.plist"))) {
    auto bundle = RelatedAppFilesScanner::getAppItemWithFilePath(top);
    bundle->desktopEntry = item->desktopEntry;
    bundle->iconName = entry.icon;
    bundle->fromSystem = item->fromSystem;
    bundle->systemDesktopId = item->systemDesktopId;
    bundle->programPath = item->programPath;
    setSize(*bundle, UninstallFs::treeSize(top));
    return bundle;
  }
  item->kind = AppKind::Standalone;
  item->path = top;
  item->bundleVersion = entry.appImageVersion;
  item->isSystemApp = isOwnProgram(top);
  setSize(*item, UninstallFs::treeSize(top));
  return item;
}

// A desktop entry of the system's application folders: only what the system wrote names the
// package, the system Flatpak or the program folder that removing the row removes.
AMAppItemPtr resolveSystemEntry(AMAppItemPtr item, const DesktopEntry& entry, const UninstallLocations& locations,
                                const DpkgDatabase& db) {
  item->fromSystem = true;
  item->systemDesktopId = item->bundleID;
  item->isSystemApp = item->bundleID == kOwnDesktopId;
  const QString owner = db.owner(item->desktopEntry);
  if (!owner.isEmpty()) {
    fillPackage(*item, owner, db);
    // An entry that a data package the system needs carries, for a program of a removable
    // package that depends on it: the row offers the program's package.
    if (db.isSystemPackage(owner) && owner != DpkgDatabase::ownPackage() && !item->programPath.isEmpty()) {
      const QString canonical = QFileInfo(item->programPath).canonicalFilePath();
      QString programOwner = canonical.isEmpty() ? QString() : db.owner(canonical);
      if (programOwner.isEmpty()) programOwner = db.owner(item->programPath);
      const DpkgPackage* p = db.package(programOwner);
      if (p && p->installed() && programOwner != owner && p->depends.contains(owner) &&
          db.removalRefusal(programOwner).isEmpty())
        fillPackage(*item, programOwner, db);
    }
    return item;
  }
  const FlatpakApps::Ref ref = FlatpakApps::refForEntry(item->desktopEntry, entry.flatpakId, locations);
  if (ref.valid()) {
    if (ref.scope != QLatin1String("system")) return nullptr;
    fillFlatpak(*item, ref);
    return item;
  }
  if (item->programPath.isEmpty()) return nullptr;
  const QString canonical = QFileInfo(item->programPath).canonicalFilePath();
  if (canonical.isEmpty()) return nullptr;
  QStringList roots;
  for (const QString& root : locations.standaloneRoots)
    if (!UninstallFs::isBelow(root, locations.home)) roots << root;
  const QString top = programFolder(canonical, roots, db);
  if (top.isEmpty()) return nullptr;
  return programFolderItem(item, top, entry);
}

// A path below the home reached without any link on the way.
bool isPlainPathInHome(const QString& path, const QString& home) {
  return UninstallFs::isBelow(path, home) && UninstallFs::isPlainPath(path);
}

// A desktop entry of the user's own: it names only things inside the user's home. An entry whose
// program the system owns, or that leads out of the home, is the user's shortcut and no more.
AMAppItemPtr resolveUserEntry(AMAppItemPtr item, const DesktopEntry& entry, const UninstallLocations& locations) {
  const QString home = locations.home;
  const FlatpakApps::Ref ref = FlatpakApps::refForEntry(item->desktopEntry, entry.flatpakId, locations);
  if (ref.valid() && ref.scope == QLatin1String("user") && isPlainPathInHome(ref.installDir, home)) {
    fillFlatpak(*item, ref);
    return item;
  }
  // Rows whose removal takes the entry alone: a shortcut to something else, or a plain file.
  auto entryOnly = [&](AppKind kind) {
    item->kind = kind;
    if (kind == AppKind::Shortcut) item->executableName.clear();
    setSize(*item, UninstallFs::fileSize(item->desktopEntry));
    return item;
  };
  const QString program = item->programPath;
  // "flatpak run", "env", an interpreter: the entry starts something else, and says nothing the
  // user's rights could remove beyond the entry itself.
  if (isLauncherProgram(QFileInfo(entry.program()).fileName())) return entryOnly(AppKind::Shortcut);
  // A program that is not there: the entry is all there is.
  if (program.isEmpty()) return entryOnly(AppKind::File);
  if (!isPlainPathInHome(program, home)) return entryOnly(AppKind::Shortcut);
  if (program.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) && UninstallFs::isRegularFile(program)) {
    item->kind = AppKind::Standalone;
    item->path = program;
    item->bundleVersion = entry.appImageVersion;
    setSize(*item, UninstallFs::fileSize(program));
    return item;
  }
  QStringList roots;
  for (const QString& root : locations.standaloneRoots)
    if (UninstallFs::isBelow(root, home)) roots << root;
  static const DpkgDatabase none;
  const QString top = programFolder(program, roots, none);
  if (!top.isEmpty()) return programFolderItem(item, top, entry);
  return entryOnly(AppKind::File);
}

AMAppItemPtr resolveEntry(const QString& entryPath, const QString& id, const UninstallLocations& locations,
                          const DpkgDatabase& db) {
  const DesktopEntry entry = DesktopEntry::read(entryPath);
  if (!entry.isVisibleApplication() || !entry.isShownIn(locations.currentDesktops)) return nullptr;
  const bool userEntry = UninstallFs::isBelow(entryPath, locations.home);
  // A menu leaves out an entry whose TryExec program is not there.
  if (!entry.tryExec.isEmpty() && !isExecutableProgram(entry.tryExec, locations, userEntry)) return nullptr;
  auto item = std::make_shared<AMAppItem>();
  item->path = entryPath;
  item->desktopEntry = entryPath;
  item->bundleID = id;
  item->name = entry.name.isEmpty() ? UninstallFs::shown(id) : entry.name;
  item->iconName = entry.icon;
  item->date = UninstallFs::creationDate(entryPath);
  item->isSystemAppStr = QStringLiteral("NO");
  const QString program = entry.program();
  item->executableName = QFileInfo(program).fileName();
  if (isLauncherProgram(item->executableName)) item->executableName.clear();
  item->programPath = programPath(program, locations, userEntry);
  item->size = QStringLiteral("0KB");
  return userEntry ? resolveUserEntry(item, entry, locations) : resolveSystemEntry(item, entry, locations, db);
}

void emitItem(QList<AMAppItemPtr>& out, const AMAppItemPtr& item, const UninstallCatalog::ItemHandler& onItem) {
  out << item;
  if (onItem) onItem(item);
}

// metadata.json of a GNOME Shell extension or a Plasma widget, or a Plasma metadata.desktop.
bool readWidgetMetadata(const QString& folder, QString* name, QString* id, QString* version) {
  if (const std::optional<QByteArray> json = UninstallFs::readFile(folder + QStringLiteral("/metadata.json"), 1 << 20)) {
    const QJsonObject o = QJsonDocument::fromJson(*json).object();
    const QJsonObject plugin = o.value(QLatin1String("KPlugin")).toObject();
    if (!plugin.isEmpty()) {
      *name = plugin.value(QLatin1String("Name")).toString();
      *id = plugin.value(QLatin1String("Id")).toString();
      *version = plugin.value(QLatin1String("Version")).toString();
    } else {
      *name = o.value(QLatin1String("name")).toString();
      *id = o.value(QLatin1String("uuid")).toString();
      const QJsonValue v = o.value(QLatin1String("version-name"));
      const QJsonValue n = o.value(QLatin1String("version"));
      *version = v.isString() ? v.toString() : n.isDouble() ? QString::number(n.toInt()) : n.toString();
    }
    return !name->isEmpty() || !id->isEmpty();
  }
  const std::optional<QByteArray> desktop = UninstallFs::readFile(folder + QStringLiteral("/metadata.desktop"), 1 << 20);
  if (!desktop) return false;
  for (const QByteArray& raw : desktop->split('\n')) {
    const QByteArray line = raw.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
    if (key == "Name")
      *name = value;
    else if (key == "X-KDE-PluginInfo-Name")
      *id = value;
    else if (key == "X-KDE-PluginInfo-Version")
      *version = value;
  }
  return !name->isEmpty() || !id->isEmpty();
}

// An add-on or widget that a package owns is part of that package: it leaves with the package's
// application, never on its own.
bool ownedByPackage(const QString& path, const DpkgDatabase& db, const QString& marker) {
  return db.owns(path) || (!marker.isEmpty() && db.owns(marker));
}

}  // namespace

AMAppItemPtr UninstallCatalog::applicationForDesktopEntry(const QString& entryPath) {
  const UninstallLocations locations = UninstallLocations::current();
  const QString clean = QDir::cleanPath(entryPath);
  QString id = QFileInfo(clean).completeBaseName();
  for (const QString& dir : locations.applicationDirs)
    if (UninstallFs::isBelow(clean, dir)) id = desktopId(dir, clean);
  return resolveEntry(clean, id, locations, *DpkgDatabase::shared());
}

QStringList UninstallCatalog::userCopiesOf(const QString& systemDesktopId) {
  const UninstallLocations locations = UninstallLocations::current();
  QStringList out;
  if (systemDesktopId.isEmpty()) return out;
  for (const QString& dir : locations.applicationDirs) {
    if (!UninstallFs::isBelow(dir, locations.home)) continue;
    const QString path = dir + QLatin1Char('/') + systemDesktopId + QStringLiteral(".desktop");
    if (UninstallFs::isRegularFile(path)) out << path;
  }
  return out;
}

QList<AMAppItemPtr> UninstallCatalog::applications(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  const UninstallLocations locations = UninstallLocations::current();
  const auto db = DpkgDatabase::shared();
  QList<AMAppItemPtr> out;
  struct Found {
    QString dir, path, id;
  };
  // Every entry once per desktop id, the first folder of each side winning as menus do. A user's
  // entry with the id of a system entry never takes the system entry's row.
  QList<Found> system, user;
  QSet<QString> systemIds, userIds;
  for (const QString& dir : locations.applicationDirs) {
    if (cancelled(cancel)) return out;
    const bool userDir = UninstallFs::isBelow(dir, locations.home);
    auto add = [&](const QString& entryPath) {
      const QString id = desktopId(dir, entryPath);
      QSet<QString>& ids = userDir ? userIds : systemIds;
      if (ids.contains(id)) return;
      ids.insert(id);
      (userDir ? user : system).append(Found{dir, entryPath, id});
    };
    for (const QString& name : UninstallFs::listNames(dir)) {
      const QString path = dir + QLatin1Char('/') + name;
      if (name.endsWith(QLatin1String(".desktop"))) {
        if (!UninstallFs::isFolder(path)) add(path);
      } else if (UninstallFs::isFolder(path)) {
        for (const QString& sub : UninstallFs::listNames(path))
          if (sub.endsWith(QLatin1String(".desktop"))) add(path + QLatin1Char('/') + sub);
      }
    }
  }
  QSet<QString> listedPaths;
  auto consider = [&](const Found& f) {
    AMAppItemPtr item = resolveEntry(f.path, f.id, locations, *db);
    if (!item || item->isSystemApp || listedPaths.contains(item->path)) return;
    listedPaths.insert(item->path);
    emitItem(out, item, onItem);
  };
  for (const Found& f : user) {
    if (cancelled(cancel)) return out;
    if (!systemIds.contains(f.id)) consider(f);
  }
  // One row per package, named after its main entry: the one whose id or program is named
  // after the package, else the first by id.
  std::sort(system.begin(), system.end(), [](const Found& a, const Found& b) { return a.id < b.id; });
  QHash<QString, AMAppItemPtr> packageRows;
  auto rank = [](const AMAppItem& item) {
    const QString id = item.systemDesktopId.section(QLatin1Char('.'), -1);
    return item.systemDesktopId == item.packageName || id == item.packageName ? 0
           : item.executableName == item.packageName                            ? 1
                                                                                 : 2;
  };
  QList<AMAppItemPtr> systemRows;
  for (const Found& f : system) {
    if (cancelled(cancel)) return out;
    AMAppItemPtr item = resolveEntry(f.path, f.id, locations, *db);
    if (!item || item->isSystemApp || listedPaths.contains(item->path)) continue;
    if (item->kind == AppKind::DebianPackage) {
      auto it = packageRows.find(item->packageName);
      if (it != packageRows.end()) {
        if (rank(*item) < rank(**it)) {
          systemRows[systemRows.indexOf(*it)] = item;
          *it = item;
        }
        continue;
      }
      packageRows.insert(item->packageName, item);
    }
    listedPaths.insert(item->path);
    systemRows << item;
  }
  for (const AMAppItemPtr& item : systemRows) emitItem(out, item, onItem);
  for (const QString& root : locations.bundleRoots) {
    for (const QString& name : UninstallFs::listNames(root)) {
      if (cancelled(cancel)) return out;
      const QString path = root + QLatin1Char('/') + name;
      if (!name.endsWith(QLatin1String(".app")) || listedPaths.contains(path) || !UninstallFs::isFolder(path) ||
          !UninstallFs::isRegularFile(path + QStringLiteral("/Contents/Info.plist")) || db->owns(path))
        continue;
      AMAppItemPtr item = RelatedAppFilesScanner::getAppItemWithFilePath(path);
      if (item->isSystemApp) continue;
      // A bundle in the machine's folders was put there by the system's administrator.
      item->fromSystem = !UninstallFs::isBelow(path, locations.home);
      setSize(*item, UninstallFs::treeSize(path));
      listedPaths.insert(path);
      emitItem(out, item, onItem);
    }
  }
  return out;
}

QList<AMAppItemPtr> UninstallCatalog::widgets(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  const UninstallLocations locations = UninstallLocations::current();
  const auto db = DpkgDatabase::shared();
  QList<AMAppItemPtr> out;
  QSet<QString> seenIds;
  for (const QString& dir : locations.widgetDirs) {
    for (const QString& entryName : UninstallFs::listNames(dir)) {
      if (cancelled(cancel)) return out;
      const QString path = dir + QLatin1Char('/') + entryName;
      if (!UninstallFs::isFolder(path)) continue;
      QString name, id, version;
      if (!readWidgetMetadata(path, &name, &id, &version)) continue;
      if (id.isEmpty()) id = entryName;
      if (seenIds.contains(id)) continue;
      seenIds.insert(id);
      if (ownedByPackage(path, *db, path + QStringLiteral("/metadata.json")) ||
          ownedByPackage(path + QStringLiteral("/metadata.desktop"), *db, {}))
        continue;
      auto item = std::make_shared<AMAppItem>();
      item->path = path;
      item->name = name.isEmpty() ? UninstallFs::shown(id) : name;
      item->bundleID = id;
      item->bundleVersion = version;
      item->isSystemAppStr = QStringLiteral("NO");
      item->date = UninstallFs::creationDate(path);
      setSize(*item, UninstallFs::treeSize(path));
      emitItem(out, item, onItem);
    }
  }
  return out;
}

QList<AMAppItemPtr> UninstallCatalog::plugins(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  const UninstallLocations locations = UninstallLocations::current();
  const auto db = DpkgDatabase::shared();
  QList<AMAppItemPtr> out;
  for (const auto& place : locations.pluginPlaces) {
    for (const QString& name : UninstallFs::listNames(place.dir)) {
      if (cancelled(cancel)) return out;
      const QString path = place.dir + QLatin1Char('/') + name;
      bool wanted = place.suffixes.isEmpty();
      for (const QString& suffix : place.suffixes) wanted = wanted || name.endsWith(suffix);
      if (!wanted || (!UninstallFs::isFolder(path) && !UninstallFs::isRegularFile(path))) continue;
      if (ownedByPackage(path, *db, {})) continue;
      auto item = std::make_shared<AMAppItem>();
      item->path = path;
      item->name = UninstallFs::shown(name);
      item->isSystemAppStr = QStringLiteral("NO");
      item->date = UninstallFs::creationDate(path);
      setSize(*item, UninstallFs::treeSize(path));
      emitItem(out, item, onItem);
    }
  }
  return out;
}
