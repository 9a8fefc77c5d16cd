#include "InternetCleaner.h"

#include "CommUti.h"
#include "InvokingUser.h"
#include "Plist.h"
#include "ResourcePaths.h"
#include "SizeText.h"
#include "TreeWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kChrome = QStringLiteral("Google Chrome");
const QString kFirefox = QStringLiteral("Firefox");
const QString kOpera = QStringLiteral("Opera");
const QString kSafari = QStringLiteral("Safari");

// The [Desktop Entry] group of a desktop file: its Name, Icon and whether it is hidden.
struct DesktopEntry {
  QString name;
  QString icon;
  bool application = true;
  bool hidden = false;
};

DesktopEntry parseDesktopEntry(const QByteArray& bytes) {
  DesktopEntry e;
  bool inMain = false;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inMain = line == "[Desktop Entry]";
      continue;
    }
    if (!inMain) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QString value = QString::fromUtf8(line.mid(eq + 1).trimmed());
    if (key == "Name") e.name = value;
    else if (key == "Icon") e.icon = value;
    else if (key == "Type") e.application = value == QLatin1String("Application");
    else if (key == "Hidden") e.hidden = value == QLatin1String("true");
  }
  return e;
}

QByteArray readEntryAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray out(256 * 1024, Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
    if (n <= 0) break;
    got += n;
    if (got == out.size()) break;
  }
  ::close(fd);
  out.truncate(got);
  return out;
}

QString joined(const QString& folder, const QString& name) {
  return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

InternetCleaner::Environment InternetCleaner::currentEnvironment() {
  Environment env;
  const QString home = InvokingUser::home();
  const QString canonical = QFileInfo(home).canonicalFilePath();
  env.home = canonical.isEmpty() ? home : canonical;
  env.applicationPaths = applicationPaths();
  env.itemTablePath = ResourcePaths::resource(QStringLiteral("EraserHistory.plist"));
  env.user = SafeFs::UserRights::of(InvokingUser::current().uid);
  return env;
}

QStringList InternetCleaner::applicationPaths() {
  QStringList out;
  for (const QString& p : CommUti::applicationPaths())
    if (p.endsWith(QLatin1String("/applications"))) out << p;
  const QString home = InvokingUser::home();
  out << home + "/.local/share/flatpak/exports/share/applications"
      << QStringLiteral("/var/lib/flatpak/exports/share/applications")
      << QStringLiteral("/var/lib/snapd/desktop/applications");
  return out;
}

InternetCleaner::InternetCleaner(Environment environment) : env_(std::move(environment)), files_(env_.home) {}

QVariantMap InternetCleaner::itemTable() const {
  const std::optional<QVariant> v = Plist::readFile(env_.itemTablePath);
  return v ? v->toMap() : QVariantMap();
}

QString InternetCleaner::pathFor(const QString& pattern) const {
  QString p = pattern;
  p.replace(QLatin1String("%@"), env_.home);
  return p;
}

QList<BrowerObjPtr> InternetCleaner::getBrowserArr(const std::atomic_bool* cancel) const {
  QList<BrowerObjPtr> found;
  QSet<QString> seen;
  // With the user's rights: SQLite opens the databases (and their journals) by name.
  const bool ran = SafeFs::runAs(env_.user, [&] {
    for (const QString& folder : env_.applicationPaths) {
      if (cancel && *cancel) break;
      applicationsInPath(folder, &found, &seen, cancel);
    }
  });
  if (!ran) qWarning("Browser Cleaner: cannot take the user's file-system rights; nothing scanned");
  return found;
}

QStringList InternetCleaner::browserKeysInName(const QString& displayName) {
  QStringList keys;
  for (const QString& k : {kSafari, kChrome, kFirefox, kOpera})
    if (displayName.contains(k)) keys << k;
  return keys;
}

void InternetCleaner::applicationsInPath(const QString& folder, QList<BrowerObjPtr>* found, QSet<QString>* seenIds,
                                         const std::atomic_bool* cancel) const {
  const std::string root = QFile::encodeName(QDir::cleanPath(folder)).toStdString();
  // Entries in the order of their ids, whatever order the folder keeps them in.
  QMap<QString, DesktopEntry> entries;
  TreeWalk::walk(root, TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    if (cancel && *cancel) return TreeWalk::Action::Stop;
    // Application folders hold entries a level or two deep; nothing further down is one.
    if (S_ISDIR(e.st.st_mode)) return e.depth >= 3 ? TreeWalk::Action::SkipChildren : TreeWalk::Action::Continue;
    const QString name = QFile::decodeName(e.name);
    if (e.depth == 0 || !S_ISREG(e.st.st_mode) || !name.endsWith(QLatin1String(".desktop")))
      return TreeWalk::Action::Continue;
    // The desktop-file id: the first folder that has an id wins, as the desktop does it.
    const QString id = QFile::decodeName(e.path.c_str() + root.size() + 1).replace('/', '-');
    if (seenIds->contains(id)) return TreeWalk::Action::Continue;
    seenIds->insert(id);
    DesktopEntry entry = parseDesktopEntry(readEntryAt(e.parentFd, e.name));
    if (entry.name.isEmpty()) entry.name = name.chopped(8);
    if (!entry.hidden && entry.application) entries.insert(id, entry);
    return TreeWalk::Action::Continue;
  });
  for (const DesktopEntry& entry : std::as_const(entries)) {
    if (cancel && *cancel) return;
    const QString& display = entry.name;
    for (const QString& key : browserKeysInName(display)) {
      auto browser = std::make_shared<BrowerObj>();
      browser->name = display;
      browser->iconImage = entry.icon;
      browser->browserKey = key;
      browser->isSelect = key == kSafari ? 0 : 1;
      found->append(browser);
      getSubArrWithKey(key, browser);
    }
  }
}

void InternetCleaner::getSubArrWithKey(const QString& key, const BrowerObjPtr& browser) const {
  const QVariantMap items = itemTable().value(key).toMap();
  for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
    auto item = std::make_shared<BrowerObj>();
    item->parObj = browser;
    item->name = it.key();
    item->urlStr = it.value().toString();
    item->iconImage = getIconWithKey(it.key());
    item->browserKey = key;
    item->isSelect = key == kSafari ? 0 : 1;
    item->leftAloneWhy = leftAloneWhy(*item);
    item->size = item->leftAloneWhy.isEmpty() ? sizeOfItem(*item) : leftAloneText();
    browser->chrArr.append(item);
  }
}

QString InternetCleaner::getIconWithKey(const QString& itemName) {
  static const QHash<QString, QString> icons = {
      {QStringLiteral("Browsing History"), QStringLiteral("icon_history")},
      {QStringLiteral("Session"), QStringLiteral("icon_autofill")},
      {QStringLiteral("Caches"), QStringLiteral("icon_caches")},
      {QStringLiteral("Cookies"), QStringLiteral("icon_cookies")},
      {QStringLiteral("Download History"), QStringLiteral("icon_download")},
      {QStringLiteral("Downloads History"), QStringLiteral("icon_download")},
      {QStringLiteral("Save Password"), QStringLiteral("icon_password")},
      {QStringLiteral("Form Values"), QStringLiteral("icon_tabform")},
  };
  return icons.value(itemName);
}

QString InternetCleaner::getDefaultWithPath(const QString& profilesFolder) const {
  const std::optional<QStringList> names = files_.getAllFileWithPath(profilesFolder);
  if (!names) return {};
  // Current releases keep the profile in use in "<id>.default-release" (or -esr …) and leave an
  // older "<id>.default" beside it unused; take the newer kind when there is one.
  QString plain, suffixed;
  for (const QString& n : *names) {
    if (n.endsWith(QLatin1String(".default"))) plain = n;
    else if (n.contains(QLatin1String(".default-"))) suffixed = n;
  }
  const QString chosen = suffixed.isEmpty() ? plain : suffixed;
  return chosen.isEmpty() ? QString() : joined(profilesFolder, chosen);
}

QString InternetCleaner::byteText(int64_t bytes) { return CommUti::longlongDiskSize(bytes); }

QString InternetCleaner::countText(int count) {
  return count == 0 ? QStringLiteral("%1 Item").arg(count) : QStringLiteral("%1 Items").arg(count);
}

int64_t InternetCleaner::sizeOfEntriesContaining(const QString& folder, const QString& part) const {
  int64_t total = 0;
  for (const QString& n : files_.getAllFileWithPath(folder).value_or(QStringList()))
    if (n.contains(part)) total += files_.fileSizeWithPath(joined(folder, n));
  return total;
}

bool InternetCleaner::deleteEntriesContaining(const QString& folder, const QString& part) const {
  bool ok = true;
  for (const QString& n : files_.getAllFileWithPath(folder).value_or(QStringList()))
    if (n.contains(part)) ok = deleteFileWithPath(joined(folder, n)) && ok;
  return ok;
}

int InternetCleaner::countWith(const QString& path, int (ToGetDB::*counter)(const QString&) const) const {
  if (!files_.isPlainFile(path)) return 0;
  return (ToGetDB::returnToGetDB()->*counter)(QDir::cleanPath(path));
}

bool InternetCleaner::deleteWith(const QString& path, bool (ToGetDB::*remover)(const QString&) const) const {
  struct stat st {};
  // No database, no rows: nothing to do. Anything else that is not a plain file stays untouched.
  if (!files_.entryStat(path, &st)) return true;
  if (!files_.isPlainFile(path)) return false;
  return (ToGetDB::returnToGetDB()->*remover)(QDir::cleanPath(path));
}

QString InternetCleaner::firefoxProfile(const BrowerObj& item) const {
  return getDefaultWithPath(pathFor(item.urlStr));
}

QString InternetCleaner::sizeOfItem(const BrowerObj& item) const {
  if (item.browserKey == kChrome) return getGoogleFileSizeWithBrower(item);
  if (item.browserKey == kFirefox) return getFirefoxSizeWithBrower(item);
  if (item.browserKey == kOpera) return getOpearSizeWithBrower(item);
  if (item.browserKey == kSafari) return getSafariSizeWithBrower(item);
  return {};
}

QString InternetCleaner::getGoogleFileSizeWithBrower(const BrowerObj& item) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Session")) return byteText(sizeOfEntriesContaining(p, QStringLiteral("Session")));
  if (n == QLatin1String("Save Password")) return countText(countWith(p, &ToGetDB::getGooglePasswordItems));
  if (n == QLatin1String("Download History")) return countText(countWith(p, &ToGetDB::getGoogleDownloadItems));
  if (n == QLatin1String("Browsing History")) return countText(countWith(p, &ToGetDB::getGoogleHistoryItems));
  if (n == QLatin1String("Cookies")) return countText(countWith(p, &ToGetDB::getGoogleCookiesItems));
  if (n == QLatin1String("Form Values")) return countText(countWith(p, &ToGetDB::getGoogleFormValueItems));
  return byteText(fileSizeWithPath(p));
}

QString InternetCleaner::getFirefoxSizeWithBrower(const BrowerObj& item) const {
  const QString f = firefoxProfile(item);
  const QString& n = item.name;
  // Without a profile there is nothing to measure; never a path outside one.
  auto inProfile = [&](const char* file) { return f.isEmpty() ? 0 : fileSizeWithPath(joined(f, file)); };
  if (n == QLatin1String("Caches"))
    return byteText(f.isEmpty() ? 0 : sizeOfEntriesContaining(f, QStringLiteral("cache")));
  if (n == QLatin1String("Cookies")) return byteText(inProfile("cookies.sqlite"));
  if (n == QLatin1String("Browsing History") || n == QLatin1String("Download History") ||
      n == QLatin1String("Save Password"))
    return byteText(inProfile("places.sqlite"));
  if (n == QLatin1String("Session")) return byteText(inProfile("sessionstore.js"));
  return {};
}

QString InternetCleaner::getOpearSizeWithBrower(const BrowerObj& item) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Session")) return byteText(sizeOfEntriesContaining(p, QStringLiteral("Session")));
  if (n == QLatin1String("Browsing History")) return countText(countWith(p, &ToGetDB::getOperaHistoryItems));
  if (n == QLatin1String("Download History")) return countText(countWith(p, &ToGetDB::getOperaDownloadItems));
  if (n == QLatin1String("Save Password")) return countText(countWith(p, &ToGetDB::getOperaPasswordItems));
  if (n == QLatin1String("Cookies") || n == QLatin1String("Caches")) return byteText(fileSizeWithPath(p));
  return {};
}

QString InternetCleaner::safariFolder() const { return env_.home + "/Library/Safari"; }

bool InternetCleaner::safariFolderWritable() const {
  struct stat st {};
  return files_.entryStat(safariFolder(), &st) && S_ISDIR(st.st_mode) &&
         ::access(QFile::encodeName(safariFolder()).constData(), W_OK) == 0;
}

QString InternetCleaner::getSafariSizeWithBrower(const BrowerObj& item) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Caches"))
    return byteText(fileSizeWithPath(p + "Metadata") + fileSizeWithPath(p + "com.apple.Safari"));
  if (n == QLatin1String("Browsing History")) {
    const int visits = countWith(p, &ToGetDB::getSafariBrowsingHistoryItems);
    return countText(visits + (files_.exists(safariPath("RecentlyClosedTabs.plist")) ? 1 : 0));
  }
  if (n == QLatin1String("Downloads History")) {
    int count = 0;
    if (const std::optional<QByteArray> bytes = files_.readFile(safariPath("Downloads.plist")))
      if (const std::optional<QVariant> v = Plist::parse(*bytes))
        count = int(v->toMap().value(QStringLiteral("DownloadHistory")).toList().size());
    return QStringLiteral("%1 Items").arg(count);
  }
  if (n == QLatin1String("Cookies")) {
    const qsizetype count =
        files_.getAllFileWithPath(safariPath("LocalStorage")).value_or(QStringList()).size() +
        files_.getAllFileWithPath(env_.home + "/Library/WebKit/LocalStorage").value_or(QStringList()).size();
    return QStringLiteral("%1 Items").arg(count);
  }
  return byteText(fileSizeWithPath(p));
}

QString InternetCleaner::leftAloneWhy(const BrowerObj& item) const {
  if (item.urlStr.isEmpty()) return {};
  QString link = files_.linkOnTheWay(pathFor(item.urlStr));
  if (link.isEmpty() && item.browserKey == kFirefox) {
    const QString profile = firefoxProfile(item);
    if (!profile.isEmpty()) link = files_.linkOnTheWay(profile);
  }
  return link.isEmpty() ? QString() : QStringLiteral("%1 is a link: what it leads to is left alone").arg(link);
}

bool InternetCleaner::cleanItem(const BrowerObj& item, QString* newSize, QString* why) const {
  newSize->clear();
  if (why) why->clear();
  bool ok = false;
  // Everything a clean does happens with the user's file-system rights, so that whatever is
  // swapped or linked into the profile, the kernel refuses what the user could not do.
  const bool ran = SafeFs::runAs(env_.user, [&] {
    // Data reached through a link is not the profile's own: it is left alone, and that is no success.
    if (const QString reason = leftAloneWhy(item); !reason.isEmpty()) {
      qWarning("Browser Cleaner: %s", qUtf8Printable(reason));
      if (why) *why = reason;
      return;
    }
    if (item.browserKey == kChrome) ok = deleteGoogleWithBrower(item, newSize);
    else if (item.browserKey == kFirefox) ok = deleteFirefoxWithBrower(item, newSize);
    else if (item.browserKey == kOpera) ok = deleteOpearWithBrower(item, newSize);
    else if (item.browserKey == kSafari) ok = deleteSafariWithBrower(item, newSize);
    else ok = true;
  });
  if (!ran) qWarning("Browser Cleaner: cannot take the user's file-system rights; %s left alone", qUtf8Printable(item.name));
  return ran && ok;
}

namespace {
const QString kZeroBytes = QStringLiteral("0 byte");
const QString kZeroItems = QStringLiteral("0 Item");

bool done(bool ok, const QString& text, QString* newSize) {
  if (ok) *newSize = text;
  return ok;
}
}  // namespace

bool InternetCleaner::deleteGoogleWithBrower(const BrowerObj& item, QString* newSize) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Session")) return done(deleteEntriesContaining(p, QStringLiteral("Session")), kZeroBytes, newSize);
  if (n == QLatin1String("Save Password")) return done(deleteWith(p, &ToGetDB::toDeletePasswordWith), kZeroItems, newSize);
  if (n == QLatin1String("Download History"))
    return done(deleteWith(p, &ToGetDB::toDeleteDownloadWith), kZeroItems, newSize);
  if (n == QLatin1String("Browsing History"))
    return done(deleteWith(p, &ToGetDB::toDeleteHistoryWith), kZeroItems, newSize);
  if (n == QLatin1String("Cookies")) return done(deleteWith(p, &ToGetDB::toDeleteGoogleCookiesWith), kZeroItems, newSize);
  // "Web Data" also holds saved addresses, payment cards and search engines: only its form
  // values go, never the file.
  if (n == QLatin1String("Form Values")) return done(deleteWith(p, &ToGetDB::toDeleteFormValuesWith), kZeroItems, newSize);
  return done(deleteFileWithPath(p), kZeroBytes, newSize);
}

bool InternetCleaner::deleteFirefoxWithBrower(const BrowerObj& item, QString* newSize) const {
  const QString f = firefoxProfile(item);
  const QString& n = item.name;
  const bool byteItem = n == QLatin1String("Caches") || n == QLatin1String("Cookies") || n == QLatin1String("Session");
  const bool rowItem = n == QLatin1String("Browsing History") || n == QLatin1String("Download History") ||
                       n == QLatin1String("Save Password");
  if (!byteItem && !rowItem) return true;
  // No profile: nothing of Firefox's to clean, and certainly nothing outside a profile.
  if (f.isEmpty()) return done(true, byteItem ? kZeroBytes : kZeroItems, newSize);
  if (n == QLatin1String("Caches")) return done(deleteEntriesContaining(f, QStringLiteral("cache")), kZeroBytes, newSize);
  if (n == QLatin1String("Cookies")) return done(deleteFileWithPath(joined(f, "cookies.sqlite")), kZeroBytes, newSize);
  if (n == QLatin1String("Session")) return done(deleteFileWithPath(joined(f, "sessionstore.js")), kZeroBytes, newSize);
  const QString places = joined(f, "places.sqlite");
  if (n == QLatin1String("Browsing History"))
    return done(deleteWith(places, &ToGetDB::firefoxDeleteHistoryWith), kZeroItems, newSize);
  if (n == QLatin1String("Download History"))
    return done(deleteWith(places, &ToGetDB::firefoxDeleteDownloadWith), kZeroItems, newSize);
  return done(deleteWith(places, &ToGetDB::firefoxDeletePasswordWith), kZeroItems, newSize);
}

bool InternetCleaner::deleteOpearWithBrower(const BrowerObj& item, QString* newSize) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Caches") || n == QLatin1String("Cookies")) return done(deleteFileWithPath(p), kZeroBytes, newSize);
  if (n == QLatin1String("Session")) return done(deleteEntriesContaining(p, QStringLiteral("Session")), kZeroBytes, newSize);
  if (n == QLatin1String("Browsing History"))
    return done(deleteWith(p, &ToGetDB::operaDeleteHistoryWith), kZeroItems, newSize);
  if (n == QLatin1String("Download History"))
    return done(deleteWith(p, &ToGetDB::operaDeleteDownloadWith), kZeroItems, newSize);
  if (n == QLatin1String("Save Password"))
    return done(deleteWith(p, &ToGetDB::operaDeletePasswordWith), kZeroItems, newSize);
  return true;
}

bool InternetCleaner::deleteSafariWithBrower(const BrowerObj& item, QString* newSize) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Caches")) {
    const bool a = deleteFileWithPath(p + "Metadata");
    const bool b = deleteFileWithPath(p + "com.apple.Safari");
    return done(a && b, kZeroBytes, newSize);
  }
  if (n == QLatin1String("Browsing History")) {
    const bool a = deleteWith(p, &ToGetDB::safariDeleteHistoryWith);
    const bool b = deleteFileWithPath(safariPath("RecentlyClosedTabs.plist"));
    return done(a && b, kZeroItems, newSize);
  }
  if (n == QLatin1String("Downloads History")) return done(deleteFileWithPath(safariPath("Downloads.plist")), kZeroItems, newSize);
  if (n == QLatin1String("Cookies")) {
    const bool a = deleteFileWithPath(safariPath("LocalStorage"));
    const bool b = deleteFileWithPath(env_.home + "/Library/WebKit/LocalStorage");
    return done(a && b, kZeroItems, newSize);
  }
  return done(deleteFileWithPath(p), kZeroBytes, newSize);
}

bool InternetCleaner::deleteFileWithPath(const QString& path) const {
  const ProfileFiles::Removal r = files_.deleteFileWithPath(path);
  return r == ProfileFiles::Removal::Removed || r == ProfileFiles::Removal::Missing;
}

QString InternetCleaner::browserKeyForProgram(const QString& programName) {
  const QString p = programName.toLower();
  if (p.contains(QLatin1String("safari"))) return kSafari;
  static const QStringList chrome = {"chrome", "google-chrome", "google-chrome-stable", "google-chrome-beta",
                                     "google-chrome-unstable"};
  if (chrome.contains(p)) return kChrome;
  if (p == QLatin1String("firefox") || p == QLatin1String("firefox-esr") || p == QLatin1String("firefox-bin"))
    return kFirefox;
  if (p == QLatin1String("opera") || p == QLatin1String("opera-beta") || p == QLatin1String("opera-developer"))
    return kOpera;
  return {};
}
