/*
 * Finds the installed browsers, lists each one's cleanable items with their sizes, and cleans
 * single items. A scan walks the application folders for desktop entries, including the Flatpak
 * and Snap exports, and turns each entry whose name holds a known browser into a browser. The
 * browser's items come from a plist table of path patterns, where "%@" stands for the home and a
 * sandbox place rewrites the pattern. Chrome's profile in use is read from "Local State" and
 * Firefox's from profiles.ini and installs.ini. Before any item is measured or cleaned,
 * troubleBefore looks for links, unreadable paths and held profile locks. Measuring and cleaning
 * run with the user's file-system rights, and the reason for any failure is returned as a Trouble.
 */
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Trouble = ToGetDB::Trouble;

// Browser keys: each is looked for as a substring of a desktop entry's Name, and each also keys
// the item table and every per-browser branch below.
const QString kChrome = QStringLiteral("Google Chrome");
const QString kFirefox = QStringLiteral("Firefox");
const QString kOpera = QStringLiteral("Opera");
const QString kSafari = QStringLiteral("Safari");

// The [Desktop Entry] group of a desktop file: its Name, Icon and whether it is hidden.
struct DesktopEntry {
  QString name;
  QString icon;
  // True until a Type line names something other than "Application", so an entry with no Type line
  // counts as an application.
  bool application = true;
  // Only the exact value "true" hides an entry.
  bool hidden = false;
};

// Reads keys only inside the [Desktop Entry] group; any later group, such as a desktop action,
// turns inMain off so its Name or Icon cannot replace the entry's own. Localized keys such as
// "Name[xx]" are different keys and are ignored, and a repeated key keeps its last value.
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
    // Skips lines with no '=' and lines whose key would be empty; a comment line that holds '='
    // yields a key starting with '#', which matches nothing.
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

// Opens the entry relative to the folder the walk holds open. O_NOFOLLOW refuses a symbolic link
// as the last component, and O_NONBLOCK keeps a FIFO from blocking the open. A failed open returns
// empty bytes, which parse to an entry with no Name.
QByteArray readEntryAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  QByteArray out(256 * 1024, Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
    // End of file or a read error ends the loop; the bytes read so far are kept.
    if (n <= 0) break;
    got += n;
    // The buffer holds 256 × 1024 = 262144 bytes; a longer entry is parsed from its first 262144
    // bytes only.
    if (got == out.size()) break;
  }
  ::close(fd);
  out.truncate(got);
  return out;
}

// cleanPath folds "//" and ".." away: for example, "/a/b" joined with "../c" gives "/a/c".
QString joined(const QString& folder, const QString& name) {
  return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

// The home is canonicalized so that later prefix checks against env_.home + "/" and the slash
// count in itemPath match paths resolved through a linked home; if the home cannot be resolved,
// the raw path is kept.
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

// Of the shared application paths, only those ending in "/applications" are kept; the user's
// Flatpak, the system's Flatpak and Snap export folders follow. This order matters because an id
// seen in an earlier folder hides the same id later.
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

// The environment is taken by value and moved in; files_ is given the home that currentEnvironment
// may have canonicalized.
InternetCleaner::InternetCleaner(Environment environment) : env_(std::move(environment)), files_(env_.home) {}

// The table is read anew on every call. When the plist yields nothing, the map is empty, and every
// lookup in it gives empty patterns and no items.
QVariantMap InternetCleaner::itemTable() const {
  const std::optional<QVariant> v = Plist::readFile(env_.itemTablePath);
  return v ? v->toMap() : QVariantMap();
}

// Replaces every "%@" with the home: "%@/.mozilla/firefox" becomes "<home>/.mozilla/firefox". A
// pattern with no "%@" is returned as it stands.
QString InternetCleaner::pathFor(const QString& pattern) const {
  QString p = pattern;
  p.replace(QLatin1String("%@"), env_.home);
  return p;
}

// One set of ids spans every folder, so the first folder that has an id wins. Cancel is checked
// between folders and inside each walk. If the user's rights cannot be taken, the list comes back
// empty.
QList<BrowerObjPtr> InternetCleaner::getBrowserArr(const std::atomic_bool* cancel) const {
  QList<BrowerObjPtr> found;
  QSet<QString> seen;
  // With the user's rights: SQLite opens the databases (and their journals) by name.
  const bool ran = SafeFs::runAs(env_.user, [&] {
    ProfileHold::removeLeftovers();
    for (const QString& folder : env_.applicationPaths) {
      if (cancel && *cancel) break;
      applicationsInPath(folder, &found, &seen, cancel);
    }
  });
  if (!ran) qWarning("Browser Cleaner: cannot take the user's file-system rights; nothing scanned");
  return found;
}

// The match is case-sensitive and by substring: "Firefox Developer Edition" gives Firefox, and a
// name holding two keys yields one browser for each key, in the order Safari, Chrome, Firefox,
// Opera.
QStringList InternetCleaner::browserKeysInName(const QString& displayName) {
  QStringList keys;
  for (const QString& k : {kSafari, kChrome, kFirefox, kOpera})
    if (displayName.contains(k)) keys << k;
  return keys;
}

// Two passes: the walk gathers visible application entries by id, then each entry whose name holds
// a browser key becomes a browser with its items.
void InternetCleaner::applicationsInPath(const QString& folder, QList<BrowerObjPtr>* found, QSet<QString>* seenIds,
                                         const std::atomic_bool* cancel) const {
  // The root's encoded length is used below to cut each path down to its id, so the walk must be
  // given this same cleaned root.
  const std::string root = QFile::encodeName(QDir::cleanPath(folder)).toStdString();
  // Entries in the order of their ids, whatever order the folder keeps them in.
  QMap<QString, DesktopEntry> entries;
  TreeWalk::walk(root, TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    if (cancel && *cancel) return TreeWalk::Action::Stop;
    // Application folders hold entries a level or two deep; nothing further down is one.
    if (S_ISDIR(e.st.st_mode)) return e.depth >= 3 ? TreeWalk::Action::SkipChildren : TreeWalk::Action::Continue;
    const QString name = QFile::decodeName(e.name);
    // The root itself, anything that is not a regular file, and names without ".desktop" are
    // passed over.
    if (e.depth == 0 || !S_ISREG(e.st.st_mode) || !name.endsWith(QLatin1String(".desktop")))
      return TreeWalk::Action::Continue;
    // The desktop-file id: the first folder that has an id wins, as the desktop does it.
    const QString id = QFile::decodeName(e.path.c_str() + root.size() + 1).replace('/', '-');
    // The id is recorded before the entry is read, so a hidden or non-application entry still
    // hides the same id in later folders.
    if (seenIds->contains(id)) return TreeWalk::Action::Continue;
    seenIds->insert(id);
    DesktopEntry entry = parseDesktopEntry(readEntryAt(e.parentFd, e.name));
    // chopped(8) drops ".desktop": "firefox.desktop" falls back to the name "firefox".
    if (entry.name.isEmpty()) entry.name = name.chopped(8);
    if (!entry.hidden && entry.application) entries.insert(id, entry);
    return TreeWalk::Action::Continue;
  });
  for (auto e = entries.cbegin(); e != entries.cend(); ++e) {
    if (cancel && *cancel) return;
    const DesktopEntry& entry = e.value();
    const QString& display = entry.name;
    // A non-empty place means the entry comes from a Flatpak or Snap export, and every path of
    // this browser is looked for inside that sandbox.
    const QString place = sandboxPlace(folder, e.key());
    for (const QString& key : browserKeysInName(display)) {
      auto browser = std::make_shared<BrowerObj>();
      browser->place = place;
      // The same browser may be there twice, as the system's and as a sandbox's.
      browser->name = place.isEmpty()                       ? display
                      : place.startsWith(QLatin1String("snap/")) ? display + QStringLiteral(" (Snap)")
                                                                 : display + QStringLiteral(" (Flatpak)");
      browser->iconImage = entry.icon;
      // The entry may be the user's: the file it names is read here, with the user's rights.
      std::string bytes;
      // Only an absolute Icon path is read as a file, up to 4 × 1024 × 1024 bytes, inside the
      // runAs of getBrowserArr; a theme name is kept as text only.
      if (entry.icon.startsWith('/') &&
          SafeFs::readRegularFile(QFile::encodeName(entry.icon).toStdString(), 4 * 1024 * 1024, bytes))
        browser->iconBytes = QByteArray::fromStdString(bytes);
      browser->browserKey = key;
      // Safari starts unselected and every other browser selected; the items below get the same
      // default.
      browser->isSelect = key == kSafari ? 0 : 1;
      browser->profileNote = profileNote(key, false, place);
      found->append(browser);
      // The browser is appended before its items are filled in; each item links back to it through
      // parObj.
      getSubArrWithKey(key, browser);
    }
  }
}

// Each entry of the browser's table map is an item, with its name as the key and its path pattern
// as the value; QVariantMap keeps them sorted by name.
void InternetCleaner::getSubArrWithKey(const QString& key, const BrowerObjPtr& browser) const {
  const QVariantMap items = itemTable().value(key).toMap();
  for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
    auto item = std::make_shared<BrowerObj>();
    item->parObj = browser;
    item->name = it.key();
    item->place = browser->place;
    item->urlStr = placedPattern(it.value().toString(), browser->place);
    item->iconImage = getIconWithKey(it.key());
    item->browserKey = key;
    item->isSelect = key == kSafari ? 0 : 1;
    // The item is measured only when nothing stands in the way. If either the check or the
    // measuring reports trouble, the size column shows the trouble's text instead, and the reason
    // and the in-use flag are kept on the item.
    ToGetDB::Trouble trouble = troubleBefore(*item);
    if (!trouble.any()) item->size = sizeOfItem(*item, &trouble);
    if (trouble.any()) {
      item->leftAloneWhy = trouble.why;
      item->inUse = trouble.inUse;
      item->size = troubleText(trouble, false);
    }
    browser->chrArr.append(item);
  }
}

// Icons by item name; Safari's "Downloads History" shares Chrome's download icon, and an unknown
// name gives an empty image name.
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

// Returns the last matching name in the order the listing gives. An unreadable folder or no match
// returns empty, and firefoxPlace then has no profile.
QString InternetCleaner::getDefaultWithPath(const QString& profilesFolder) const {
  const std::optional<QStringList> names = files_.getAllFileWithPath(profilesFolder);
  if (!names) return {};
  // The last "<id>.default" entry, the kinds current releases name ("<id>.default-release",
  // "<id>.default-esr") included.
  QString chosen;
  for (const QString& n : *names)
    if (n.endsWith(QLatin1String(".default")) || n.contains(QLatin1String(".default-"))) chosen = n;
  return chosen.isEmpty() ? QString() : joined(profilesFolder, chosen);
}

// The in-use flag wins. Reasons ending "left alone" or "which is not cleaned" come from the fixed
// phrasings in leftAloneWhy, countWith and chromePlace, so changing those phrasings changes the
// text shown here.
QString InternetCleaner::troubleText(const ToGetDB::Trouble& trouble, bool afterClean) {
  if (trouble.inUse) return inUseText();
  if (trouble.why.endsWith(QLatin1String("left alone")) || trouble.why.endsWith(QLatin1String("which is not cleaned")))
    return leftAloneText();
  return afterClean ? QStringLiteral("Not cleaned") : unreadableText();
}

QString InternetCleaner::byteText(int64_t bytes) { return CommUti::longlongDiskSize(bytes); }

// Zero reads "0 Item", the same text as kZeroItems, so a count taken after a clean matches the
// size a clean reports.
QString InternetCleaner::countText(int count) {
  return count == 0 ? QStringLiteral("%1 Item").arg(count) : QStringLiteral("%1 Items").arg(count);
}

// An empty part counts every entry; an unreadable folder counts 0.
int64_t InternetCleaner::sizeOfEntriesContaining(const QString& folder, const QString& part,
                                                 Qt::CaseSensitivity cs) const {
  int64_t total = 0;
  for (const QString& n : files_.getAllFileWithPath(folder).value_or(QStringList()))
    if (part.isEmpty() || n.contains(part, cs)) total += files_.fileSizeWithPath(joined(folder, n));
  return total;
}

// Every matching entry is tried even after a failure; the deletion runs before "&& ok" so it is
// never skipped, and only the first failure's reason is kept.
bool InternetCleaner::deleteEntriesContaining(const QString& folder, const QString& part, Trouble* trouble,
                                              Qt::CaseSensitivity cs) const {
  bool ok = true;
  for (const QString& n : files_.getAllFileWithPath(folder).value_or(QStringList()))
    if (part.isEmpty() || n.contains(part, cs)) ok = deleteFileWithPath(joined(folder, n), ok ? trouble : nullptr) && ok;
  return ok;
}

// An absent database means no rows and no trouble. A path that exists but is no plain file gets a
// "left alone" reason and counts 0. Otherwise the counter runs on the shared ToGetDB with the
// cleaned path.
int InternetCleaner::countWith(const QString& path, int (ToGetDB::*counter)(const QString&, Trouble*) const,
                               Trouble* trouble) const {
  struct stat st {};
  if (!files_.entryStat(path, &st)) return 0;
  if (!files_.isPlainFile(path)) {
    if (trouble) *trouble = {QStringLiteral("%1 is not a plain file: left alone").arg(path), false};
    return 0;
  }
  return (ToGetDB::returnToGetDB()->*counter)(QDir::cleanPath(path), trouble);
}

bool InternetCleaner::deleteWith(const QString& path, ToGetDB::Outcome (ToGetDB::*remover)(const QString&) const,
                                 Trouble* trouble) const {
  struct stat st {};
  // No database, no rows: nothing to do. Anything else that is not a plain file stays untouched.
  if (!files_.entryStat(path, &st)) return true;
  if (!files_.isPlainFile(path)) {
    if (trouble) *trouble = {QStringLiteral("%1 is not a plain file: left alone").arg(path), false};
    return false;
  }
  const ToGetDB::Outcome out = (ToGetDB::returnToGetDB()->*remover)(QDir::cleanPath(path));
  // The Outcome's trouble is copied only when it reports failure; ok is returned either way.
  if (!out && trouble) *trouble = out.trouble;
  return out.ok;
}

namespace {

// An ini file as Firefox writes profiles.ini and installs.ini: sections of key=value lines.
QList<std::pair<QString, QHash<QString, QString>>> parseIni(const QByteArray& bytes) {
  // Sections stay in file order in a list, so repeated section names all survive. Lines before the
  // first section and lines starting with ';' are dropped, and a repeated key in one section keeps
  // its last value.
  QList<std::pair<QString, QHash<QString, QString>>> sections;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith('[') && line.endsWith(']')) {
      sections.append({line.mid(1, line.size() - 2), {}});
    } else if (const qsizetype eq = line.indexOf('='); eq > 0 && !sections.isEmpty() && !line.startsWith(';')) {
      sections.last().second.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
  }
  return sections;
}

}  // namespace

// The profile and data folder come from the History pattern.
// "<home>/.config/google-chrome/Default/History" gives the data folder ".../google-chrome" and the
// profile "Default". A valid last_used in "Local State" then replaces the profile.
InternetCleaner::ChromePlace InternetCleaner::chromePlace(const QString& sandbox) const {
  ChromePlace place;
  const QString history = tableItem(kChrome, QStringLiteral("Browsing History"), sandbox).urlStr;
  // With no History pattern, everything stays empty: no profile, no reason, and itemPath keeps the
  // table's paths.
  if (history.isEmpty()) return place;
  const QString folder = QDir::cleanPath(pathFor(history)).section('/', 0, -2);
  place.dataFolder = folder.section('/', 0, -2);
  place.tableProfile = place.profile = folder.section('/', -1);
  const QString localState = place.dataFolder + "/Local State";
  QJsonObject state;
  // Without "Local State", the table's profile stands and only the folders found below count as
  // others.
  if (files_.exists(localState)) {
    // A link is leftAloneWhy's to report; anything else that cannot be read leaves the profile
    // in use unknown, and no other stands in for it.
    if (!files_.linkOnTheWay(localState).isEmpty()) return place;
    const std::optional<QByteArray> bytes = files_.readFile(localState);
    QJsonParseError error{};
    const QJsonDocument doc = bytes ? QJsonDocument::fromJson(*bytes, &error) : QJsonDocument();
    // An unreadable file, broken JSON or a non-object all leave the profile unknown, and the why
    // that is set stops every item of the browser.
    if (!bytes || error.error != QJsonParseError::NoError || !doc.isObject()) {
      place.why = files_.unreadableWhy(localState);
      if (place.why.isEmpty())
        place.why = QStringLiteral("%1 cannot be read: which profile is in use is unknown").arg(localState);
      return place;
    }
    state = doc.object().value(QStringLiteral("profile")).toObject();
  }
  // With no last_used, the table's profile is the one in use.
  const QString named = state.value(QStringLiteral("last_used")).toString();
  if (!named.isEmpty()) {
    // A folder of the data folder and nothing else: never a path that leads elsewhere, nor a
    // name the file system would read otherwise (cut at a NUL, a line ending).
    const bool control = std::any_of(named.cbegin(), named.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (control) {
      place.why = QStringLiteral("its profile's name in %1 holds control characters: left alone").arg(localState);
      return place;
    }
    // A name with '/' or a dot name could reach outside the data folder, so its data is left
    // alone.
    if (named.contains('/') || named == QLatin1String(".") || named == QLatin1String("..")) {
      place.why = QStringLiteral("its profile \"%1\" lies outside %2: left alone").arg(named, place.dataFolder);
      return place;
    }
    place.profile = named;
    struct stat st {};
    const QString path = place.dataFolder + "/" + named;
    if (!files_.entryStat(path, &st)) {
      place.why = files_.unreadableWhy(path);
      if (place.why.isEmpty()) place.why = QStringLiteral("its profile %1 is missing").arg(path);
      return place;
    }
    // A link is leftAloneWhy's to report; anything else that is no folder is no profile.
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
      place.why = QStringLiteral("its profile %1 is not a folder: left alone").arg(path);
      return place;
    }
  }
  // Profiles named in info_cache, plus "Default" and "Profile N" folders that hold Preferences.
  QStringList others = state.value(QStringLiteral("info_cache")).toObject().keys();
  // Profiles the list does not name (a "Local State" from before they were made) count as well.
  for (const QString& name : files_.getAllFileWithPath(place.dataFolder).value_or(QStringList()))
    if ((name == QLatin1String("Default") || name.startsWith(QLatin1String("Profile "))) && !others.contains(name) &&
        files_.exists(place.dataFolder + "/" + name + "/Preferences"))
      others << name;
  for (const QString& name : std::as_const(others)) {
    struct stat st {};
    // The profile in use, names with '/' and entries that are no folder are dropped; the rest are
    // sorted by name for the note.
    if (name != place.profile && !name.contains('/') && files_.entryStat(place.dataFolder + "/" + name, &st) &&
        S_ISDIR(st.st_mode))
      place.others << name;
  }
  place.others.sort();
  return place;
}

// For Chrome, the last path component equal to the table's profile becomes the profile in use.
// With last_used "Profile 1", ".../google-chrome/Default/History" becomes
// ".../google-chrome/Profile 1/History", and the cache path is changed the same way.
QString InternetCleaner::itemPath(const BrowerObj& item) const {
  const QString p = pathFor(item.urlStr);
  if (item.browserKey != kChrome || item.urlStr.isEmpty()) return p;
  const ChromePlace place = chromePlace(item.place);
  if (place.profile == place.tableProfile || place.tableProfile.isEmpty()) return p;
  // The table's profile folder, in the data folder or the cache, is the profile in use.
  QStringList parts = p.split('/');
  const qsizetype at = parts.lastIndexOf(place.tableProfile);
  // A match inside the home's own components is no profile: home "/home/u" has two slashes, so the
  // split parts 0 to 2 are the home, and an index of 2 or less, or -1 for no match, keeps the
  // path.
  if (at <= env_.home.count('/')) return p;
  parts[at] = place.profile;
  return parts.join('/');
}

// Empty when the browser keeps no other profile, when its Browsing History is left alone, or when
// the place has a reason; Opera and Safari never get a note because n stays 0.
QString InternetCleaner::profileNote(const QString& key, bool afterClean, const QString& sandbox) const {
  QString profile;
  qsizetype n = 0;
  // A profile left alone is named as cleaned nowhere.
  if ((key == kChrome || key == kFirefox) && !leftAloneWhy(tableItem(key, QStringLiteral("Browsing History"), sandbox)).isEmpty())
    return {};
  if (key == kChrome) {
    const ChromePlace place = chromePlace(sandbox);
    if (!place.why.isEmpty()) return {};
    profile = place.profile;
    n = place.others.size();
  } else if (key == kFirefox) {
    // Firefox's place is taken from the Cookies item, whose own pattern can serve as a root,
    // unlike Caches.
    const FirefoxPlace place = firefoxPlace(tableItem(kFirefox, QStringLiteral("Cookies"), sandbox));
    if (!place.why.isEmpty() || place.profile.isEmpty()) return {};
    // The profiles.ini Name, else the folder's last component.
    profile = place.name.isEmpty() ? place.profile.section('/', -1) : place.name;
    n = firefoxOthers(place).size();
  }
  if (n == 0) return {};
  if (afterClean)
    return n == 1 ? QStringLiteral("%1 cleaned; 1 other profile left as it is").arg(profile)
                  : QStringLiteral("%1 cleaned; %2 other profiles left as they are").arg(profile).arg(n);
  // Example: profile "Default" with two others gives "Cleans Default; 2 other profiles are left as
  // they are."
  return n == 1 ? QStringLiteral("Cleans %1; 1 other profile is left as it is.").arg(profile)
                : QStringLiteral("Cleans %1; %2 other profiles are left as they are.").arg(profile).arg(n);
}

// Each Profile section's Path is resolved against the root unless IsRelative is "0" or the path is
// absolute. The profile in use and folders that do not exist are skipped, and a section without
// Name is shown by its folder name.
QStringList InternetCleaner::firefoxOthers(const FirefoxPlace& place) const {
  QStringList others;
  if (place.root.isEmpty() || place.profile.isEmpty()) return others;
  const std::optional<QByteArray> bytes = files_.readFile(place.root + "/profiles.ini");
  if (!bytes) return others;
  for (const auto& [section, keys] : parseIni(*bytes)) {
    const QString path = keys.value(QStringLiteral("Path"));
    if (!section.startsWith(QLatin1String("Profile")) || path.isEmpty()) continue;
    const QString full = QDir::cleanPath(keys.value(QStringLiteral("IsRelative")) == QLatin1String("0") || path.startsWith('/')
                                             ? path
                                             : place.root + "/" + path);
    if (full == place.profile || !files_.exists(full)) continue;
    others << keys.value(QStringLiteral("Name"), full.section('/', -1));
  }
  return others;
}

// Candidate roots come first: the item's own pattern, except for Caches, whose pattern is the
// cache, then the two usual Firefox folders, placed for a sandbox. The profile then comes from the
// ini files, else from a ".default" folder, and is checked to lie in the home.
InternetCleaner::FirefoxPlace InternetCleaner::firefoxPlace(const BrowerObj& item) const {
  FirefoxPlace place;
  QStringList roots;
  if (item.name != QLatin1String("Caches") && !item.urlStr.isEmpty()) roots << QDir::cleanPath(pathFor(item.urlStr));
  for (const char* older : {"%@/.mozilla/firefox", "%@/.config/mozilla/firefox"})
    if (const QString r = QDir::cleanPath(pathFor(placedPattern(QString::fromLatin1(older), item.place))); !roots.contains(r))
      roots << r;
  for (const QString& r : roots)
    if (files_.exists(r + "/profiles.ini") || !files_.unreadableWhy(r + "/profiles.ini").isEmpty()) {
      place.root = r;
      break;
    }
  // With no profiles.ini anywhere, the first root that exists at all is used.
  if (place.root.isEmpty())
    for (const QString& r : roots)
      if (files_.exists(r)) {
        place.root = r;
        break;
      }
  if (place.root.isEmpty()) return place;  // no Firefox data at all
  // The root's own reason comes first; only when it has none is profiles.ini's reason taken.
  if ((place.why = files_.unreadableWhy(place.root)).isEmpty()) place.why = files_.unreadableWhy(place.root + "/profiles.ini");
  if (!place.why.isEmpty()) return place;

  // The profile the files name for the installed browser, else the default one.
  QStringList named;
  QList<std::pair<QString, QHash<QString, QString>>> profilesIni, installsIni;
  if (const std::optional<QByteArray> b = files_.readFile(place.root + "/profiles.ini")) profilesIni = parseIni(*b);
  if (const std::optional<QByteArray> b = files_.readFile(place.root + "/installs.ini")) installsIni = parseIni(*b);
  // Install sections of profiles.ini and every section of installs.ini name the installed
  // browser's profile; the profile marked Default=1 is used only when none is named.
  for (const auto& [name, keys] : profilesIni)
    if (name.startsWith(QLatin1String("Install")) && !keys.value(QStringLiteral("Default")).isEmpty())
      named << keys.value(QStringLiteral("Default"));
  for (const auto& [name, keys] : installsIni)
    if (!keys.value(QStringLiteral("Default")).isEmpty()) named << keys.value(QStringLiteral("Default"));
  if (named.isEmpty())
    for (const auto& [name, keys] : profilesIni)
      if (name.startsWith(QLatin1String("Profile")) && keys.value(QStringLiteral("Default")) == QLatin1String("1") &&
          !keys.value(QStringLiteral("Path")).isEmpty())
        named << keys.value(QStringLiteral("Path"));
  if (named.isEmpty()) {
    place.profile = getDefaultWithPath(place.root);
  } else {
    // Where two installs name two profiles, the first that is there; what the files name is
    // never traded for a folder they do not name, and never leads out of the home.
    QString why;
    for (const QString& n : std::as_const(named)) {
      const QString path = QDir::cleanPath(n.startsWith('/') ? n : place.root + "/" + n);
      struct stat st {};
      // Only the first reason is kept; a later named profile that exists still wins over it.
      if (!path.startsWith(env_.home + "/")) {
        if (why.isEmpty()) why = QStringLiteral("its profile lies outside your home: left alone");
      } else if (files_.entryStat(path, &st) && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) {
        place.profile = path;
        break;
      } else if (why.isEmpty()) {
        why = files_.unreadableWhy(path);
        if (why.isEmpty()) why = QStringLiteral("its profile %1 is missing").arg(path);
      }
    }
    if (place.profile.isEmpty()) {
      place.why = why;
      return place;
    }
  }
  for (const auto& [section, keys] : profilesIni) {
    const QString path = keys.value(QStringLiteral("Path"));
    if (section.startsWith(QLatin1String("Profile")) && !path.isEmpty() &&
        QDir::cleanPath(path.startsWith('/') ? path : place.root + "/" + path) == place.profile)
      place.name = keys.value(QStringLiteral("Name"));
  }
  // The cache is found only for a profile inside the root: its path below the root is placed under
  // the cache root, so ".mozilla/firefox/x.default" goes with
  // "<home>/.cache/mozilla/firefox/x.default".
  if (place.profile.startsWith(place.root + "/")) {
    const QString table = itemTable().value(kFirefox).toMap().value(QStringLiteral("Caches")).toString();
    const QString cacheRoot = QDir::cleanPath(
        pathFor(placedPattern(table.isEmpty() ? QStringLiteral("%@/.cache/mozilla/firefox") : table, item.place)));
    place.cache = joined(cacheRoot,
                         place.profile.mid(place.root.size() + 1));
  }
  return place;
}

// An unknown browser key measures nothing and returns empty text.
QString InternetCleaner::sizeOfItem(const BrowerObj& item, Trouble* trouble) const {
  if (item.browserKey == kChrome) return getGoogleFileSizeWithBrower(item, trouble);
  if (item.browserKey == kFirefox) return getFirefoxSizeWithBrower(item, trouble);
  if (item.browserKey == kOpera) return getOpearSizeWithBrower(item, trouble);
  if (item.browserKey == kSafari) return getSafariSizeWithBrower(item, trouble);
  return {};
}

// Session entries are summed by size inside the item's folder. Passwords and cookies are counted
// across itemFiles, other databases by rows, and anything else, such as Caches, by the bytes of
// its path.
QString InternetCleaner::getGoogleFileSizeWithBrower(const BrowerObj& item, Trouble* t) const {
  const QString p = itemPath(item);
  const QString& n = item.name;
  if (n == QLatin1String("Session")) return byteText(sizeOfEntriesContaining(p, QStringLiteral("Session")));
  if (n == QLatin1String("Save Password")) return countText(rowsOfFiles(item, &ToGetDB::getGooglePasswordItems, t));
  if (n == QLatin1String("Download History")) return countText(countWith(p, &ToGetDB::getGoogleDownloadItems, t));
  if (n == QLatin1String("Browsing History")) return countText(countWith(p, &ToGetDB::getGoogleHistoryItems, t));
  if (n == QLatin1String("Cookies")) return countText(cookieRows(item, t));
  if (n == QLatin1String("Form Values")) return countText(countWith(p, &ToGetDB::getGoogleFormValueItems, t));
  return byteText(fileSizeWithPath(p));
}

// The logins.json entries and the rows of both database files are added up; an unreadable
// logins.json or any database trouble gives 0, so no partial count is shown.
int InternetCleaner::firefoxLogins(const QString& profile, Trouble* trouble) const {
  int n = 0;
  const QString json = joined(profile, "logins.json");
  if (files_.exists(json)) {
    const std::optional<QByteArray> bytes = files_.readFile(json);
    if (!bytes) {
      if (trouble) *trouble = {QStringLiteral("%1 cannot be read").arg(json), false};
      return 0;
    }
    // JSON that does not parse yields an empty object and adds 0.
    n += int(QJsonDocument::fromJson(*bytes).object().value(QStringLiteral("logins")).toArray().size());
  }
  for (const char* db : {"logins.db", "signons.sqlite"}) {
    Trouble t;
    n += countWith(joined(profile, db), &ToGetDB::getFirefoxPasswordItems, &t);
    if (t.any()) {
      if (trouble) *trouble = t;
      return 0;
    }
  }
  return n;
}

QString InternetCleaner::getFirefoxSizeWithBrower(const BrowerObj& item, Trouble* t) const {
  const FirefoxPlace place = firefoxPlace(item);
  // The text is left empty; getSubArrWithKey shows the trouble's text in its place.
  if (!place.why.isEmpty()) {
    if (t) *t = {place.why, false};
    return {};
  }
  const QString& f = place.profile;
  const QString& n = item.name;
  // Without a profile there is nothing to measure; never a path outside one.
  auto bytesOf = [&](std::initializer_list<const char*> names) {
    int64_t total = 0;
    if (!f.isEmpty())
      for (const char* name : names) total += fileSizeWithPath(joined(f, name));
    return byteText(total);
  };
  auto rows = [&](const char* file, int (ToGetDB::*counter)(const QString&, Trouble*) const) {
    return countText(f.isEmpty() ? 0 : countWith(joined(f, file), counter, t));
  };
  // The whole cache folder of the profile is cache: "cache2", "startupCache", "thumbnails" …
  if (n == QLatin1String("Caches")) return byteText(place.cache.isEmpty() ? 0 : fileSizeWithPath(place.cache));
  if (n == QLatin1String("Cookies")) return bytesOf({"cookies.sqlite", "cookies.sqlite-wal"});
  if (n == QLatin1String("Session")) return bytesOf({"sessionstore.jsonlz4", "sessionstore.js", "sessionstore-backups"});
  if (n == QLatin1String("Browsing History")) return rows("places.sqlite", &ToGetDB::getFirefoxHistoryItems);
  if (n == QLatin1String("Download History")) return rows("places.sqlite", &ToGetDB::getFirefoxDownloadItmes);
  if (n == QLatin1String("Form Values")) return rows("formhistory.sqlite", &ToGetDB::getFirefoxFormValueItems);
  if (n == QLatin1String("Save Password")) return countText(f.isEmpty() ? 0 : firefoxLogins(f, t));
  // An item name Firefox has no branch for returns empty text.
  return {};
}

// Unlike Chrome, Opera's paths are used as the table gives them; the profile in use is never
// looked up.
QString InternetCleaner::getOpearSizeWithBrower(const BrowerObj& item, Trouble* t) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Session")) return byteText(sizeOfEntriesContaining(p, QStringLiteral("Session")));
  if (n == QLatin1String("Browsing History")) return countText(countWith(p, &ToGetDB::getOperaHistoryItems, t));
  if (n == QLatin1String("Download History")) return countText(countWith(p, &ToGetDB::getOperaDownloadItems, t));
  if (n == QLatin1String("Save Password")) return countText(rowsOfFiles(item, &ToGetDB::getOperaPasswordItems, t));
  if (n == QLatin1String("Form Values")) return countText(countWith(p, &ToGetDB::getGoogleFormValueItems, t));
  if (n == QLatin1String("Cookies")) return countText(cookieRows(item, t));
  if (n == QLatin1String("Caches")) return byteText(fileSizeWithPath(p));
  return {};
}

QString InternetCleaner::safariFolder() const { return env_.home + "/Library/Safari"; }

// True only for an existing folder that access() allows writing to.
bool InternetCleaner::safariFolderWritable() const {
  struct stat st {};
  return files_.entryStat(safariFolder(), &st) && S_ISDIR(st.st_mode) &&
         ::access(QFile::encodeName(safariFolder()).constData(), W_OK) == 0;
}

QString InternetCleaner::getSafariSizeWithBrower(const BrowerObj& item, Trouble* t) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  // The cache pattern is used as a prefix, so it must end with '/' for "Metadata" and
  // "com.apple.Safari" to land inside it.
  if (n == QLatin1String("Caches"))
    return byteText(fileSizeWithPath(p + "Metadata") + fileSizeWithPath(p + "com.apple.Safari"));
  if (n == QLatin1String("Browsing History")) {
    const int visits = countWith(p, &ToGetDB::getSafariBrowsingHistoryItems, t);
    // The recently closed tabs file counts as one more item when it exists.
    return countText(visits + (files_.exists(safariPath("RecentlyClosedTabs.plist")) ? 1 : 0));
  }
  if (n == QLatin1String("Downloads History")) {
    int count = 0;
    if (const std::optional<QByteArray> bytes = files_.readFile(safariPath("Downloads.plist")))
      if (const std::optional<QVariant> v = Plist::parse(*bytes))
        count = int(v->toMap().value(QStringLiteral("DownloadHistory")).toList().size());
    return QStringLiteral("%1 Items").arg(count);
  }
  // Counted as entries of the two LocalStorage folders, not as cookie rows.
  if (n == QLatin1String("Cookies")) {
    const qsizetype count =
        files_.getAllFileWithPath(safariPath("LocalStorage")).value_or(QStringList()).size() +
        files_.getAllFileWithPath(env_.home + "/Library/WebKit/LocalStorage").value_or(QStringList()).size();
    return QStringLiteral("%1 Items").arg(count);
  }
  return byteText(fileSizeWithPath(p));
}

// The first reason, in this order: an unknown sandbox place, a link on the way to any of the
// item's paths, then any unreadable path. Empty when the table has no pattern for the item.
QString InternetCleaner::leftAloneWhy(const BrowerObj& item) const {
  if (!knownPlace(item.browserKey, item.place))
    return QStringLiteral("its data lies in %1/%2, which is not cleaned").arg(env_.home, item.place);
  if (item.urlStr.isEmpty()) return {};
  QStringList paths;
  if (item.browserKey == kFirefox) {
    const FirefoxPlace place = firefoxPlace(item);
    if (!place.why.isEmpty()) return place.why;
    paths << place.root << place.profile;
    // Only Caches touches the separate cache folder, so only Caches checks it.
    if (item.name == QLatin1String("Caches")) paths << place.cache;
  } else {
    if (item.browserKey == kChrome) {
      const ChromePlace place = chromePlace(item.place);
      if (!place.why.isEmpty()) return place.why;
      // The profile in use is read from "Local State": one reached through a link is not the
      // browser's own.
      if (!place.dataFolder.isEmpty()) paths << place.dataFolder + "/Local State";
      // The profile itself, for the items kept outside it (the cache) too: every item of a
      // profile reached through a link is left alone.
      paths << profileFolder(item);
    }
    paths << itemFiles(item);
  }
  // Absent parts, such as an empty cache or data folder, are dropped before checking.
  paths.removeAll(QString());
  for (const QString& p : std::as_const(paths))
    if (const QString link = files_.linkOnTheWay(p); !link.isEmpty())
      return QStringLiteral("%1 is a link: what it leads to is left alone").arg(link);
  for (const QString& p : std::as_const(paths))
    if (const QString why = files_.unreadableWhy(p); !why.isEmpty()) return why;
  return {};
}

// A bare item built from the table, so that profile questions can be asked for any item name and
// place, usually Browsing History.
BrowerObj InternetCleaner::tableItem(const QString& key, const QString& name, const QString& place) const {
  BrowerObj item;
  item.browserKey = key;
  item.name = name;
  item.place = place;
  item.urlStr = placedPattern(itemTable().value(key).toMap().value(name).toString(), place);
  return item;
}

namespace {
const QString kFlatpakPlace = QStringLiteral(".var/app/");
const QString kSnapPlace = QStringLiteral("snap/");
}  // namespace

// The Flatpak id "org.mozilla.firefox.desktop" gives ".var/app/org.mozilla.firefox". The Snap id
// "firefox_firefox.desktop" gives "snap/firefox/common". Other folders give empty, which means the
// system install.
QString InternetCleaner::sandboxPlace(const QString& folder, const QString& id) {
  const QString clean = QDir::cleanPath(folder);
  if (!id.endsWith(QLatin1String(".desktop"))) return {};
  const QString app = id.chopped(8);
  // An id is the application's own, as a folder name of the home: nothing that leads elsewhere.
  if (app.isEmpty() || app.contains('/') || app.startsWith('.')) return {};
  if (clean.endsWith(QLatin1String("/flatpak/exports/share/applications"))) return kFlatpakPlace + app;
  // Snap names its entries "<snap>_<app>.desktop".
  if (clean.endsWith(QLatin1String("/snapd/desktop/applications"))) {
    const QString snap = app.section('_', 0, 0);
    // section('_', 0, 0) keeps the text before the first '_'; an app name starting with '_' leaves
    // it empty and no place.
    return snap.isEmpty() ? QString() : kSnapPlace + snap + QStringLiteral("/common");
  }
  return {};
}

// The system place is always known. Otherwise only the four listed browser and place pairs are
// known; Chrome found in a Snap, for one, is left alone.
bool InternetCleaner::knownPlace(const QString& key, const QString& place) {
  if (place.isEmpty()) return true;
  static const QList<std::pair<QString, QString>> known = {
      {kChrome, kFlatpakPlace + "com.google.Chrome"},
      {kFirefox, kFlatpakPlace + "org.mozilla.firefox"},
      {kOpera, kFlatpakPlace + "com.opera.Opera"},
      {kFirefox, kSnapPlace + "firefox/common"},
  };
  return known.contains({key, place});
}

// Only patterns of the form "%@/.<dir>" are rewritten. In a Flatpak, ".config", ".cache" and
// ".local/share" become "config", "cache" and "data": "%@/.config/x" in
// ".var/app/com.google.Chrome" gives "%@/.var/app/com.google.Chrome/config/x". Other places keep
// the rest as it is.
QString InternetCleaner::placedPattern(const QString& pattern, const QString& place) {
  if (place.isEmpty() || !pattern.startsWith(QLatin1String("%@/."))) return pattern;
  const QString rest = pattern.mid(3);  // ".config/…"
  if (place.startsWith(kFlatpakPlace)) {
    // 8, 7 and 13 are the lengths of ".config/", ".cache/" and ".local/share/".
    if (rest.startsWith(QLatin1String(".config/"))) return "%@/" + place + "/config/" + rest.mid(8);
    if (rest.startsWith(QLatin1String(".cache/"))) return "%@/" + place + "/cache/" + rest.mid(7);
    if (rest.startsWith(QLatin1String(".local/share/"))) return "%@/" + place + "/data/" + rest.mid(13);
  }
  return "%@/" + place + "/" + rest;
}

// The system place comes first, then each known sandbox place that exists in the home;
// heldProfiles reports the first held place in this order.
QStringList InternetCleaner::placesOf(const QString& key) const {
  QStringList places = {QString()};
  for (const QString& place : {kFlatpakPlace + "com.google.Chrome", kFlatpakPlace + "org.mozilla.firefox",
                               kFlatpakPlace + "com.opera.Opera", kSnapPlace + "firefox/common"})
    if (knownPlace(key, place) && files_.exists(env_.home + "/" + place)) places << place;
  return places;
}

// The item's own path always comes first, and deleteBeside relies on that; only Chrome and Opera
// add files kept beside it.
QStringList InternetCleaner::itemFiles(const BrowerObj& item) const {
  const QString p = QDir::cleanPath(itemPath(item));
  if (item.browserKey != kChrome && item.browserKey != kOpera) return {p};
  const QString folder = p.section('/', 0, -2);
  // The cookie file moved into "Network" with the network service on some systems; either may
  // be the one in use, and one left over from before the move still holds cookies.
  if (item.name == QLatin1String("Cookies")) return {p, folder + "/Network/Cookies"};
  // The download list the browser keeps apart from its history, addresses included.
  if (item.name == QLatin1String("Download History")) return {p, folder + "/DownloadMetadata"};
  // The logins of the account the browser is signed in with are kept apart from the others.
  if (item.name == QLatin1String("Save Password")) return {p, folder + "/Login Data For Account"};
  return {p};
}

// Opera's cookies are counted with the same Chrome counter.
int InternetCleaner::cookieRows(const BrowerObj& item, Trouble* trouble) const {
  return rowsOfFiles(item, &ToGetDB::getGoogleCookiesItems, trouble);
}

// Any file's trouble gives 0 and that trouble, so a count is either whole or absent.
int InternetCleaner::rowsOfFiles(const BrowerObj& item, int (ToGetDB::*counter)(const QString&, Trouble*) const,
                                 Trouble* trouble) const {
  int n = 0;
  for (const QString& f : itemFiles(item)) {
    Trouble t;
    n += countWith(f, counter, &t);
    if (t.any()) {
      if (trouble) *trouble = t;
      return 0;
    }
  }
  return n;
}

bool InternetCleaner::deleteCookies(const BrowerObj& item, Trouble* trouble) const {
  return deleteInFiles(item, &ToGetDB::toDeleteGoogleCookiesWith, trouble);
}

bool InternetCleaner::deleteInFiles(const BrowerObj& item, ToGetDB::Outcome (ToGetDB::*remover)(const QString&) const,
                                    Trouble* trouble) const {
  bool ok = true;
  // Every file is tried; only the first failure's reason is kept.
  for (const QString& f : itemFiles(item)) ok = deleteWith(f, remover, ok ? trouble : nullptr) && ok;
  return ok;
}

bool InternetCleaner::deleteBeside(const BrowerObj& item, Trouble* trouble) const {
  bool ok = true;
  // The files beside the item are removed whole, never row by row.
  for (const QString& f : itemFiles(item).mid(1)) ok = deleteFileWithPath(f, ok ? trouble : nullptr) && ok;
  return ok;
}

// Safari has no profile folder; for Chrome, going through itemPath makes this the profile in use,
// not the table's.
QString InternetCleaner::profileFolder(const BrowerObj& item) const {
  if (item.browserKey == kFirefox) return firefoxPlace(item).profile;
  if (item.browserKey != kChrome && item.browserKey != kOpera) return {};
  // History lies at the top of the profile; the item's own path may lie elsewhere (the cache).
  const BrowerObj history = tableItem(item.browserKey, QStringLiteral("Browsing History"), item.place);
  return history.urlStr.isEmpty() ? QString() : QDir::cleanPath(itemPath(history)).section('/', 0, -2);
}

QString InternetCleaner::lockFolder(const BrowerObj& item) const {
  const QString profile = profileFolder(item);
  // Chrome's lock is looked for in the data folder above the profile; Firefox and Opera use the
  // profile itself.
  if (profile.isEmpty() || item.browserKey != kChrome) return profile;
  return profile.section('/', 0, -2);
}

std::shared_ptr<ProfileHold> InternetCleaner::holdProfile(const BrowerObj& item, Trouble* trouble) const {
  const QString folder = lockFolder(item);
  struct stat st {};
  // No profile folder: no browser has anything there to open.
  if (folder.isEmpty() || !files_.entryStat(folder, &st) || !S_ISDIR(st.st_mode)) return nullptr;
  ProfileHold::Refusal refusal;
  std::shared_ptr<ProfileHold> hold = item.browserKey == kFirefox ? ProfileHold::firefox(files_, folder, env_.user, &refusal)
                                                                  : ProfileHold::chromium(files_, folder, env_.user, &refusal);
  if (!hold && trouble) *trouble = {refusal.why, refusal.inUse};
  return hold;
}

ProfileLock::State InternetCleaner::profileLock(const BrowerObj& item) const {
  // The cleaner's own hold holds nothing against it.
  if (ProfileHold::heldHere(lockFolder(item))) return {};
  const QString profile = profileFolder(item);
  if (item.browserKey == kFirefox) return ProfileLock::firefox(files_, profile);
  if (item.browserKey == kChrome || item.browserKey == kOpera) return ProfileLock::chromium(files_, profile);
  return {};
}

QList<std::pair<QString, ProfileLock::State>> InternetCleaner::heldProfiles(const QStringList& keys) const {
  QList<std::pair<QString, ProfileLock::State>> held;
  // At most one entry per key: the first place whose lock is held.
  const bool ran = SafeFs::runAs(env_.user, [&] {
    for (const QString& key : keys)
      for (const QString& place : placesOf(key))
        if (const ProfileLock::State s = profileLock(tableItem(key, QStringLiteral("Browsing History"), place)); s.held) {
          held.append({key, s});
          break;
        }
  });
  if (!ran) qWarning("Browser Cleaner: cannot take the user's file-system rights; no profile lock read");
  return held;
}

// True if the process holds the lock folder of any place of this browser.
bool InternetCleaner::holdsProfileOf(const QString& key, pid_t pid) const {
  bool holds = false;
  SafeFs::runAs(env_.user, [&] {
    for (const QString& place : placesOf(key))
      if (const QString folder = lockFolder(tableItem(key, QStringLiteral("Browsing History"), place));
          !folder.isEmpty() && ProfileLock::holdsFolder(pid, folder)) {
        holds = true;
        return;
      }
  });
  return holds;
}

// A left-alone reason comes before the lock, and only the lock case sets inUse. A pid above 0 adds
// " (process N)" to the reason.
ToGetDB::Trouble InternetCleaner::troubleBefore(const BrowerObj& item) const {
  if (const QString why = leftAloneWhy(item); !why.isEmpty()) return {why, false};
  const ProfileLock::State lock = profileLock(item);
  if (!lock.held) return {};
  const QString by = lock.pid > 0 ? QStringLiteral(" (process %1)").arg(lock.pid) : QString();
  return {QStringLiteral("its profile is in use by a running program%1: %2 is held").arg(by, lock.lockPath), true};
}

// The checks run again at clean time, since links or locks may have changed after the scan. The
// profile is held while the item is removed, and newSize is set only when the clean succeeds.
bool InternetCleaner::cleanItem(const BrowerObj& item, QString* newSize, Trouble* trouble) const {
  newSize->clear();
  Trouble local;
  // A local Trouble lets callers pass null.
  Trouble* t = trouble ? trouble : &local;
  *t = {};
  bool ok = false;
  // Everything a clean does happens with the user's file-system rights, so that whatever is
  // swapped or linked into the profile, the kernel refuses what the user could not do.
  const bool ran = SafeFs::runAs(env_.user, [&] {
    // Data reached through a link is not the profile's own, and data that cannot be opened cannot
    // be cleaned: either is left alone, and that is no success. A profile its browser holds is
    // the browser's: whatever went now, it writes back from memory when it quits.
    if (const Trouble before = troubleBefore(item); before.any()) {
      qWarning("Browser Cleaner: %s", qUtf8Printable(before.why));
      *t = before;
      return;
    }
    // The profile is the cleaner's while it cleans: a browser started meanwhile finds it in use.
    std::shared_ptr<ProfileHold> hold;
    // Safari has no profile folder, so no hold is taken for it.
    if (item.browserKey != kSafari) {
      Trouble refused;
      hold = holdProfile(item, &refused);
      if (refused.any()) {
        qWarning("Browser Cleaner: %s", qUtf8Printable(refused.why));
        *t = refused;
        return;
      }
    }
    if (item.browserKey == kChrome) ok = deleteGoogleWithBrower(item, newSize, t);
    else if (item.browserKey == kFirefox) ok = deleteFirefoxWithBrower(item, newSize, t);
    else if (item.browserKey == kOpera) ok = deleteOpearWithBrower(item, newSize, t);
    else if (item.browserKey == kSafari) ok = deleteSafariWithBrower(item, newSize, t);
    else ok = true;
  });
  if (!ran) {
    *t = {QStringLiteral("the user's file-system rights could not be taken"), false};
    qWarning("Browser Cleaner: cannot take the user's file-system rights; %s left alone", qUtf8Printable(item.name));
  }
  // A failure that gave no reason still gets one, so the end dialog never shows a blank reason.
  if (ran && !ok && t->why.isEmpty()) t->why = QStringLiteral("its data could not be removed");
  if (!ran || !ok) newSize->clear();
  return ran && ok;
}

namespace {
// The size texts shown after a clean; kZeroItems is the text countText gives for 0.
const QString kZeroBytes = QStringLiteral("0 byte");
const QString kZeroItems = QStringLiteral("0 Item");

// Only a success sets the new size; a failure leaves it as cleanItem cleared it.
bool done(bool ok, const QString& text, QString* newSize) {
  if (ok) *newSize = text;
  return ok;
}
}  // namespace

bool InternetCleaner::deleteGoogleWithBrower(const BrowerObj& item, QString* newSize, Trouble* t) const {
  const QString p = itemPath(item);
  const QString& n = item.name;
  // A browser that is listed but has no profile where it is looked for had nothing cleaned.
  struct stat st {};
  // deleteFileWithPath counts an absent file as removed, so an absent profile would otherwise
  // report success without cleaning anything.
  if (const QString profile = profileFolder(item); !profile.isEmpty() && !files_.entryStat(profile, &st)) {
    *t = {QStringLiteral("its profile %1 is missing: nothing was cleaned").arg(profile), false};
    return false;
  }
  if (n == QLatin1String("Session"))
    return done(deleteEntriesContaining(p, QStringLiteral("Session"), t), kZeroBytes, newSize);
  if (n == QLatin1String("Save Password"))
    return done(deleteInFiles(item, &ToGetDB::toDeletePasswordWith, t), kZeroItems, newSize);
  if (n == QLatin1String("Download History"))
    return done(deleteWith(p, &ToGetDB::toDeleteDownloadWith, t) && deleteBeside(item, t), kZeroItems, newSize);
  if (n == QLatin1String("Browsing History"))
    return done(deleteWith(p, &ToGetDB::toDeleteHistoryWith, t), kZeroItems, newSize);
  if (n == QLatin1String("Cookies")) return done(deleteCookies(item, t), kZeroItems, newSize);
  // "Web Data" also holds saved addresses, payment cards and search engines: only its form
  // values go, never the file.
  if (n == QLatin1String("Form Values"))
    return done(deleteWith(p, &ToGetDB::toDeleteFormValuesWith, t), kZeroItems, newSize);
  // Every other item, Caches for one, is removed as a whole path.
  return done(deleteFileWithPath(p, t), kZeroBytes, newSize);
}

bool InternetCleaner::deleteFirefoxWithBrower(const BrowerObj& item, QString* newSize, Trouble* t) const {
  const FirefoxPlace place = firefoxPlace(item);
  const QString& f = place.profile;
  const QString& n = item.name;
  if (!place.why.isEmpty()) {
    *t = {place.why, false};
    return false;
  }
  // No profile: nothing of Firefox's was cleaned, and certainly nothing outside a profile.
  if (f.isEmpty()) {
    // The root named in the reason falls back to the usual Firefox folder, placed for the item's
    // sandbox.
    const QString root = place.root.isEmpty() ? QDir::cleanPath(pathFor(placedPattern(QStringLiteral("%@/.mozilla/firefox"), item.place)))
                                              : place.root;
    *t = {QStringLiteral("no profile of it was found in %1: nothing was cleaned").arg(root), false};
    return false;
  }
  auto removeAll = [&](std::initializer_list<const char*> names) {
    bool ok = true;
    for (const char* name : names) ok = deleteFileWithPath(joined(f, name), ok ? t : nullptr) && ok;
    return ok;
  };
  // Every entry of the profile's cache folder; the folder itself stays, as the browser made it.
  if (n == QLatin1String("Caches"))
    return done(place.cache.isEmpty() || deleteEntriesContaining(place.cache, QString(), t), kZeroBytes, newSize);
  if (n == QLatin1String("Cookies")) return done(removeAll({"cookies.sqlite"}), kZeroBytes, newSize);
  if (n == QLatin1String("Session"))
    return done(removeAll({"sessionstore.jsonlz4", "sessionstore.js", "sessionstore-backups"}), kZeroBytes, newSize);
  // The logins and their backups in every store a release keeps; key4.db (the key that also
  // guards certificates and the primary password) stays.
  if (n == QLatin1String("Save Password"))
    return done(removeAll({"logins.json", "logins-backup.json", "logins.db", "signons.sqlite"}), kZeroItems, newSize);
  const QString places = joined(f, "places.sqlite");
  if (n == QLatin1String("Browsing History"))
    return done(deleteWith(places, &ToGetDB::firefoxDeleteHistoryWith, t), kZeroItems, newSize);
  if (n == QLatin1String("Download History"))
    return done(deleteWith(places, &ToGetDB::firefoxDeleteDownloadWith, t), kZeroItems, newSize);
  if (n == QLatin1String("Form Values"))
    return done(deleteWith(joined(f, "formhistory.sqlite"), &ToGetDB::firefoxDeleteFormValuesWith, t), kZeroItems,
                newSize);
  // An item name without a branch succeeds and leaves newSize empty.
  return true;
}

bool InternetCleaner::deleteOpearWithBrower(const BrowerObj& item, QString* newSize, Trouble* t) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Caches")) return done(deleteFileWithPath(p, t), kZeroBytes, newSize);
  if (n == QLatin1String("Cookies")) return done(deleteCookies(item, t), kZeroItems, newSize);
  if (n == QLatin1String("Session"))
    return done(deleteEntriesContaining(p, QStringLiteral("Session"), t), kZeroBytes, newSize);
  if (n == QLatin1String("Browsing History"))
    return done(deleteWith(p, &ToGetDB::operaDeleteHistoryWith, t), kZeroItems, newSize);
  if (n == QLatin1String("Download History"))
    return done(deleteWith(p, &ToGetDB::operaDeleteDownloadWith, t) && deleteBeside(item, t), kZeroItems, newSize);
  if (n == QLatin1String("Save Password"))
    return done(deleteInFiles(item, &ToGetDB::operaDeletePasswordWith, t), kZeroItems, newSize);
  // Opera keeps form values where Chrome does, beside addresses and cards that stay.
  if (n == QLatin1String("Form Values"))
    return done(deleteWith(p, &ToGetDB::toDeleteFormValuesWith, t), kZeroItems, newSize);
  return true;
}

// The second removal is always tried, but its reason is kept only when the first one succeeded.
bool InternetCleaner::deleteSafariWithBrower(const BrowerObj& item, QString* newSize, Trouble* t) const {
  const QString p = pathFor(item.urlStr);
  const QString& n = item.name;
  if (n == QLatin1String("Caches")) {
    const bool a = deleteFileWithPath(p + "Metadata", t);
    const bool b = deleteFileWithPath(p + "com.apple.Safari", a ? t : nullptr);
    return done(a && b, kZeroBytes, newSize);
  }
  if (n == QLatin1String("Browsing History")) {
    const bool a = deleteWith(p, &ToGetDB::safariDeleteHistoryWith, t);
    const bool b = deleteFileWithPath(safariPath("RecentlyClosedTabs.plist"), a ? t : nullptr);
    return done(a && b, kZeroItems, newSize);
  }
  if (n == QLatin1String("Downloads History"))
    return done(deleteFileWithPath(safariPath("Downloads.plist"), t), kZeroItems, newSize);
  if (n == QLatin1String("Cookies")) {
    const bool a = deleteFileWithPath(safariPath("LocalStorage"), t);
    const bool b = deleteFileWithPath(env_.home + "/Library/WebKit/LocalStorage", a ? t : nullptr);
    return done(a && b, kZeroItems, newSize);
  }
  return done(deleteFileWithPath(p, t), kZeroBytes, newSize);
}

// Removed and Missing both succeed; an InUse result marks the trouble as in use.
bool InternetCleaner::deleteFileWithPath(const QString& path, Trouble* trouble) const {
  QString why;
  const ProfileFiles::Removal r = files_.deleteFileWithPath(path, &why);
  if (r == ProfileFiles::Removal::Removed || r == ProfileFiles::Removal::Missing) return true;
  if (trouble) *trouble = {why, r == ProfileFiles::Removal::InUse};
  return false;
}

// The name is lowercased first. "safari" matches anywhere in the name, while the other browsers
// match only the listed program names, so "Google-Chrome-Stable" gives Chrome and "chromium" gives
// nothing.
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
