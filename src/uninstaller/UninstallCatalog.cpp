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

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

bool isOwnProgram(const QString& path) {
  return path.contains(QLatin1Char('/') + kOwnBundle + QLatin1Char('/')) || path.endsWith(QLatin1Char('/') + kOwnBundle);
}

void setSize(AMAppItem& item, uint64_t bytes) {
  item.sizeBytes = bytes;
  item.size = CommUti::convertVolSpace(bytes);
}

// Where a desktop entry's program is: an absolute path as it stands, a bare name looked up in the
// user's and the system's program folders.
QString programPath(const QString& program, const UninstallLocations& locations) {
  if (program.isEmpty()) return {};
  if (program.startsWith(QLatin1Char('/'))) return program;
  if (program.contains(QLatin1Char('/'))) return {};
  for (const QString& dir : {locations.home + QStringLiteral("/.local/bin"), QStringLiteral("/usr/local/bin"),
                             QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/games")}) {
    const QString candidate = dir + QLatin1Char('/') + program;
    if (UninstallFs::exists(candidate)) return candidate;
  }
  return {};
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
    setSize(item, p->installedSize);
  }
  item.isSystemApp = db.isSystemPackage(package) || isOwnProgram(item.path);
}

AMAppItemPtr resolveEntry(const QString& entryPath, const QString& id, const UninstallLocations& locations,
                          const DpkgDatabase& db) {
  const DesktopEntry entry = DesktopEntry::read(entryPath);
  if (!entry.isVisibleApplication()) return nullptr;
  auto item = std::make_shared<AMAppItem>();
  item->path = entryPath;
  item->desktopEntry = entryPath;
  item->name = entry.name.isEmpty() ? id : entry.name;
  item->iconName = entry.icon;
  item->date = UninstallFs::creationDate(entryPath);
  const QString program = entry.program();
  item->executableName = QFileInfo(program).fileName();
  item->size = QStringLiteral("0KB");

  const QString owner = db.owner(entryPath);
  if (!owner.isEmpty()) {
    fillPackage(*item, owner, db);
    return item;
  }
  const FlatpakApps::Ref ref = FlatpakApps::refForEntry(entryPath, entry.flatpakId, locations);
  if (ref.valid()) {
    item->kind = AppKind::Flatpak;
    item->bundleID = ref.id;
    item->packageName = ref.id;
    item->installation = ref.scope;
    item->bundleVersion = FlatpakApps::version(ref);
    setSize(*item, CommUti::sizeOfFileRef(FlatpakApps::appDir(ref)));
    return item;
  }

  const QString located = programPath(program, locations);
  const QString canonical = located.isEmpty() ? QString() : QFileInfo(located).canonicalFilePath();
  if (!canonical.isEmpty()) {
    const QString programOwner = db.owner(canonical).isEmpty() ? db.owner(located) : db.owner(canonical);
    if (programOwner.isEmpty() && canonical.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) &&
        UninstallFs::isRegularFile(canonical)) {
      item->kind = AppKind::Standalone;
      item->path = canonical;
      item->bundleID = id;
      item->bundleVersion = entry.appImageVersion;
      setSize(*item, UninstallFs::fileSize(canonical));
      return item;
    }
    for (const QString& root : locations.standaloneRoots) {
      if (!UninstallFs::isBelow(canonical, root)) continue;
      const QString top = root + QLatin1Char('/') + canonical.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0);
      if (top == canonical || !UninstallFs::isFolder(top) || db.owns(top) || !programOwner.isEmpty()) break;
      if (top.endsWith(QLatin1String(".app")) && UninstallFs::isRegularFile(top + QStringLiteral("/Contents/Info.plist"))) {
        auto bundle = RelatedAppFilesScanner::getAppItemWithFilePath(top);
        bundle->desktopEntry = entryPath;
        bundle->iconName = entry.icon;
        setSize(*bundle, CommUti::sizeOfFileRef(top));
        return bundle;
      }
      item->kind = AppKind::Standalone;
      item->path = top;
      item->bundleID = id;
      item->bundleVersion = entry.appImageVersion;
      item->isSystemApp = isOwnProgram(top);
      setSize(*item, CommUti::sizeOfFileRef(top));
      return item;
    }
    // A user's own entry for a packaged program: the program's package is what leaves.
    if (!programOwner.isEmpty() && UninstallFs::isBelow(entryPath, locations.home)) {
      fillPackage(*item, programOwner, db);
      return item;
    }
  }
  if (UninstallFs::isBelow(entryPath, locations.home)) {
    item->kind = AppKind::File;
    item->bundleID = id;
    setSize(*item, UninstallFs::fileSize(entryPath));
    return item;
  }
  return nullptr;
}

void emitItem(QList<AMAppItemPtr>& out, const AMAppItemPtr& item, const UninstallCatalog::ItemHandler& onItem) {
  out << item;
  if (onItem) onItem(item);
}

// metadata.json of a GNOME Shell extension or a Plasma widget, or a Plasma metadata.desktop.
bool readWidgetMetadata(const QString& folder, QString* name, QString* id, QString* version) {
  QFile json(folder + QStringLiteral("/metadata.json"));
  if (json.open(QIODevice::ReadOnly) && json.size() < (1 << 20)) {
    const QJsonObject o = QJsonDocument::fromJson(json.readAll()).object();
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
  QFile desktop(folder + QStringLiteral("/metadata.desktop"));
  if (!desktop.open(QIODevice::ReadOnly) || desktop.size() > (1 << 20)) return false;
  for (const QByteArray& raw : desktop.readAll().split('\n')) {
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

// An add-on or widget: its package's when a package owns it, else the user's own file.
void fillOwner(AMAppItem& item, const DpkgDatabase& db, const QString& marker) {
  QString owner = db.owner(item.path);
  if (owner.isEmpty() && !marker.isEmpty()) owner = db.owner(marker);
  if (!owner.isEmpty()) {
    item.kind = AppKind::DebianPackage;
    item.packageName = owner;
  }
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

QList<AMAppItemPtr> UninstallCatalog::applications(const ItemHandler& onItem, const std::atomic<bool>* cancel) {
  const UninstallLocations locations = UninstallLocations::current();
  const auto db = DpkgDatabase::shared();
  QList<AMAppItemPtr> out;
  QSet<QString> seenIds;
  QSet<QString> listedPaths;
  auto consider = [&](const QString& dir, const QString& entryPath) {
    const QString id = desktopId(dir, entryPath);
    // The first folder's entry of an id hides the later ones, shown or not.
    if (seenIds.contains(id)) return;
    seenIds.insert(id);
    AMAppItemPtr item = resolveEntry(entryPath, id, locations, *db);
    if (!item || item->isSystemApp || listedPaths.contains(item->path)) return;
    listedPaths.insert(item->path);
    emitItem(out, item, onItem);
  };
  for (const QString& dir : locations.applicationDirs) {
    for (const QString& name : UninstallFs::listNames(dir)) {
      if (cancelled(cancel)) return out;
      const QString path = dir + QLatin1Char('/') + name;
      if (name.endsWith(QLatin1String(".desktop"))) {
        if (!UninstallFs::isFolder(path)) consider(dir, path);
      } else if (UninstallFs::isFolder(path)) {
        for (const QString& sub : UninstallFs::listNames(path))
          if (sub.endsWith(QLatin1String(".desktop"))) consider(dir, path + QLatin1Char('/') + sub);
      }
    }
  }
  for (const QString& root : locations.bundleRoots) {
    for (const QString& name : UninstallFs::listNames(root)) {
      if (cancelled(cancel)) return out;
      const QString path = root + QLatin1Char('/') + name;
      if (!name.endsWith(QLatin1String(".app")) || listedPaths.contains(path) || !UninstallFs::isFolder(path) ||
          !UninstallFs::isRegularFile(path + QStringLiteral("/Contents/Info.plist")) || db->owns(path))
        continue;
      AMAppItemPtr item = RelatedAppFilesScanner::getAppItemWithFilePath(path);
      if (item->isSystemApp) continue;
      setSize(*item, CommUti::sizeOfFileRef(path));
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
      auto item = std::make_shared<AMAppItem>();
      item->path = path;
      item->name = name.isEmpty() ? id : name;
      item->bundleID = id;
      item->bundleVersion = version;
      item->isSystemAppStr = QStringLiteral("NO");
      item->date = UninstallFs::creationDate(path);
      fillOwner(*item, *db, path + QStringLiteral("/metadata.json"));
      setSize(*item, CommUti::sizeOfFileRef(path));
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
      auto item = std::make_shared<AMAppItem>();
      item->path = path;
      item->name = name;
      item->isSystemAppStr = QStringLiteral("NO");
      item->date = UninstallFs::creationDate(path);
      fillOwner(*item, *db, {});
      setSize(*item, CommUti::sizeOfFileRef(path));
      emitItem(out, item, onItem);
    }
  }
  return out;
}
