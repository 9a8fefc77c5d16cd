#pragma once
#include "BrowerObj.h"
#include "ProfileFiles.h"
#include "ProfileHold.h"
#include "ProfileLock.h"
#include "SafeFs.h"
#include "ToGetDB.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <optional>

// The Browser Cleaner's work, without widgets: finding the installed browsers, reading the item
// table, sizing or counting each item, and cleaning an item by its browser's rule. Scans and
// cleans run off the GUI thread; nothing here touches the interface.
//
// Installed applications are the desktop entries of the XDG application folders; a browser is an
// entry whose name contains one of the item table's browser keys. Item paths come from the item
// table with "%@" standing for the user's home; everything under it goes through ProfileFiles.
class InternetCleaner {
 public:
  struct Environment {
    QString home;                  // the invoking user's home, canonical
    QStringList applicationPaths;  // folders of desktop entries, searched in this order
    QString itemTablePath;         // EraserHistory.plist
    // Whose file-system rights scans and cleans run with: the invoking user's (root by default).
    SafeFs::UserRights user;
  };
  // The invoking user's home, the XDG application folders and the shipped item table.
  static Environment currentEnvironment();
  static QStringList applicationPaths();

  explicit InternetCleaner(Environment environment);
  const Environment& environment() const { return env_; }
  const ProfileFiles& files() const { return files_; }

  // Discovery: every browser with its items and their sizes. Stops early when cancel turns true.
  QList<BrowerObjPtr> getBrowserArr(const std::atomic_bool* cancel = nullptr) const;
  void applicationsInPath(const QString& folder, QList<BrowerObjPtr>* found, QSet<QString>* seenIds,
                          const std::atomic_bool* cancel = nullptr) const;
  // The browser keys a display name contains, in the order Safari, Google Chrome, Firefox, Opera.
  static QStringList browserKeysInName(const QString& displayName);
  // Builds a browser's items from the item table, sizes included.
  void getSubArrWithKey(const QString& key, const BrowerObjPtr& browser) const;
  static QString getIconWithKey(const QString& itemName);

  // The item table (browser key → item name → path pattern), read afresh on each call.
  QVariantMap itemTable() const;
  // A pattern with its "%@" replaced by the home.
  QString pathFor(const QString& pattern) const;

  // Sandboxed browsers. A desktop entry found in a Flatpak exports folder or in Snap's is the
  // browser of that sandbox: its place is the folder of the home the sandbox keeps the browser's
  // data in (".var/app/<id>" for Flatpak, "snap/<name>/common" for Snap), empty for any other
  // entry. folder is the applications folder, id the entry's desktop-file id.
  static QString sandboxPlace(const QString& folder, const QString& id);
  // Whether the cleaner knows where the browser with key keeps its data in place: the places of
  // Google Chrome, Firefox and Opera from Flathub and of Firefox from the Snap Store (and the
  // browser's own, empty, place). The items of any other sandbox are left alone, saying where
  // their data lies.
  static bool knownPlace(const QString& key, const QString& place);
  // A path pattern ("%@/.config/…") of the home as the sandbox in place sees it: Flatpak keeps
  // the configuration in "config", the cache in "cache" and the other dot folders (".mozilla") as
  // they are; Snap keeps every dot folder as it is.
  static QString placedPattern(const QString& pattern, const QString& place);
  // The sandboxed places the browser with key has data in now (folders of the home that are
  // there), its own place (empty) first.
  QStringList placesOf(const QString& key) const;
  // The Firefox profile inside a profiles folder; empty when there is none.
  QString getDefaultWithPath(const QString& profilesFolder) const;

  // Where Firefox keeps the profile in use: the profiles folder, the profile and its cache folder
  // (each empty when there is none), or why they cannot be read.
  struct FirefoxPlace {
    QString root;
    QString profile;
    QString cache;
    QString why;
    QString name;  // the profile's name in profiles.ini; empty when it has none
  };
  // The profiles folders looked at, in order: the one the item names, then the other of the older
  // (~/.mozilla/firefox) and the newer (~/.config/mozilla/firefox) places. The first that has a
  // profiles.ini wins, else the first that is there. Within it, the profile an [Install…] section
  // of profiles.ini (or installs.ini) names; when none does, the Default=1 profile; when no
  // profile is named at all, the last ".default*" entry. A named profile is the one or nothing:
  // when it lies outside the home or is missing, why says so and no other folder stands in for
  // it. Its cache is the folder of the same name under ~/.cache/mozilla/firefox.
  FirefoxPlace firefoxPlace(const BrowerObj& item) const;
  // The other profiles profiles.ini lists beside the one in use, as their names.
  QStringList firefoxOthers(const FirefoxPlace& place) const;

  // The Chrome profile the cleaner works on: the one the browser's "Local State" names as last
  // used (profile.last_used), "Default" when it names none or is not there. dataFolder is the
  // folder holding the profiles (where the item table's "Default" lies), profile the chosen
  // profile's folder name, others the browser's other profiles (those "Local State" lists and the
  // profile folders beside it), each left as it is. why says why no profile can be chosen: the
  // name is no folder of dataFolder, the profile is missing, or "Local State" cannot be read.
  struct ChromePlace {
    QString dataFolder;
    QString profile;
    QString tableProfile;  // the profile the item table names ("Default")
    QStringList others;
    QString why;
  };
  ChromePlace chromePlace(const QString& place = QString()) const;
  // An item's own path: the item table's, with Chrome's profile folder (in the data folder and in
  // the cache) being the profile in use.
  QString itemPath(const BrowerObj& item) const;
  // What the screen says of a browser's profiles, empty when it keeps only the one cleaned: before
  // a clean "Cleans Profile 1; 2 other profiles are left as they are.", after it "Profile 1
  // cleaned; 2 other profiles left as they are".
  // Firefox's profile is named by its name in profiles.ini (its folder's name when it has none).
  QString profileNote(const QString& key, bool afterClean, const QString& place = QString()) const;

  // Sizes: a byte text, a count text or the empty string. trouble, when given, receives why the
  // data that is there could not be measured (the text is then meaningless).
  QString sizeOfItem(const BrowerObj& item, ToGetDB::Trouble* trouble = nullptr) const;
  QString getGoogleFileSizeWithBrower(const BrowerObj& item, ToGetDB::Trouble* trouble = nullptr) const;
  QString getFirefoxSizeWithBrower(const BrowerObj& item, ToGetDB::Trouble* trouble = nullptr) const;
  QString getOpearSizeWithBrower(const BrowerObj& item, ToGetDB::Trouble* trouble = nullptr) const;
  QString getSafariSizeWithBrower(const BrowerObj& item, ToGetDB::Trouble* trouble = nullptr) const;
  int64_t fileSizeWithPath(const QString& path) const { return files_.fileSizeWithPath(path); }
  std::optional<QStringList> getAllFileWithPath(const QString& path) const { return files_.getAllFileWithPath(path); }
  static QString byteText(int64_t bytes);
  // "0 Item", "1 Items", "2 Items" …
  static QString countText(int count);

  // Cleaning one item. True when its data is gone (or there was none); newSize then receives the
  // text to show, which stays empty when the rule leaves the item as it was. Otherwise trouble,
  // when given, receives why (and whether a running program holds it).
  bool cleanItem(const BrowerObj& item, QString* newSize, ToGetDB::Trouble* trouble = nullptr) const;
  // Why an item is left alone before anything is tried: a folder on the way to its data, or the
  // data itself, is a link, or is there but cannot be opened.
  QString leftAloneWhy(const BrowerObj& item) const;
  // The profile folder an item's data belongs to: Firefox's profile in use, the folder of a
  // Chrome-engine browser's history; empty when there is none.
  QString profileFolder(const BrowerObj& item) const;
  // The browser's own lock on that profile. While it is held, every item of the profile is in use.
  ProfileLock::State profileLock(const BrowerObj& item) const;
  // The browsers among keys whose profile is held now, each with its lock; read with the user's
  // rights.
  QList<std::pair<QString, ProfileLock::State>> heldProfiles(const QStringList& keys) const;
  // Whether process pid is shown to hold a profile of the browser with key (in any of its places):
  // its command line names the profile's folder, or it has files of it open. Read with the user's
  // rights. Only such a process is one "Close" may end for that browser.
  bool holdsProfileOf(const QString& key, pid_t pid) const;
  // The folder whose lock guards the item's profile: Firefox's profile, the data folder of
  // Chrome's profiles, Opera's profile; empty when there is none.
  QString lockFolder(const BrowerObj& item) const;
  // Takes the profile's lock for the cleaner (or shares the hold this process has on it) for as
  // long as the hold is kept; nullptr when there is no profile to hold, or when it cannot be
  // held (trouble then says why). cleanItem holds the profile itself while it cleans; a caller
  // that cleans several items keeps a hold across them, so no browser starts in between.
  std::shared_ptr<ProfileHold> holdProfile(const BrowerObj& item, ToGetDB::Trouble* trouble) const;
  // leftAloneWhy, else the profile's lock: why the item may not be touched now, if at all.
  ToGetDB::Trouble troubleBefore(const BrowerObj& item) const;
  // The files of a Chrome-engine (or Safari) item: its own path, and where the browser keeps the
  // same kind of data beside it ("Network/Cookies" of the network service, "DownloadMetadata").
  QStringList itemFiles(const BrowerObj& item) const;
  // The size texts of an item left alone, that cannot be read, or that a running program holds.
  static QString leftAloneText() { return QStringLiteral("Left alone"); }
  static QString unreadableText() { return QStringLiteral("Cannot be read"); }
  static QString inUseText() { return QStringLiteral("In use"); }
  // The size text of an item in trouble: "In use", "Left alone" (a link, a mount, not a plain
  // file), else "Cannot be read" before a clean and "Not cleaned" after one.
  static QString troubleText(const ToGetDB::Trouble& trouble, bool afterClean);
  bool deleteGoogleWithBrower(const BrowerObj& item, QString* newSize, ToGetDB::Trouble* trouble) const;
  bool deleteFirefoxWithBrower(const BrowerObj& item, QString* newSize, ToGetDB::Trouble* trouble) const;
  bool deleteOpearWithBrower(const BrowerObj& item, QString* newSize, ToGetDB::Trouble* trouble) const;
  bool deleteSafariWithBrower(const BrowerObj& item, QString* newSize, ToGetDB::Trouble* trouble) const;
  // Removes a file or folder below the home; true when it is gone or was never there.
  bool deleteFileWithPath(const QString& path, ToGetDB::Trouble* trouble = nullptr) const;

  // The user's Safari folder; Safari is left alone when it cannot be written.
  QString safariFolder() const;
  bool safariFolderWritable() const;

  // Which browser a running program is, by its program name; empty for none.
  static QString browserKeyForProgram(const QString& programName);

 private:
  QString safariPath(const QString& rel) const { return safariFolder() + "/" + rel; }
  // An item of this browser as the item table gives it, without sizes.
  BrowerObj tableItem(const QString& key, const QString& name, const QString& place = QString()) const;
  // Sum of the sizes of the entries of a folder whose names contain part (every entry when part is
  // empty).
  int64_t sizeOfEntriesContaining(const QString& folder, const QString& part,
                                  Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  bool deleteEntriesContaining(const QString& folder, const QString& part, ToGetDB::Trouble* trouble,
                               Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  // The saved logins of a Firefox profile, in every store an older or newer release keeps.
  int firefoxLogins(const QString& profile, ToGetDB::Trouble* trouble) const;
  // A database count, 0 unless the path is a plain file below the home.
  // The cookies of both of a Chrome-engine browser's cookie files.
  int cookieRows(const BrowerObj& item, ToGetDB::Trouble* trouble) const;
  bool deleteCookies(const BrowerObj& item, ToGetDB::Trouble* trouble) const;
  // The rows of every file itemFiles names (counted), or removed from each.
  int rowsOfFiles(const BrowerObj& item, int (ToGetDB::*counter)(const QString&, ToGetDB::Trouble*) const,
                  ToGetDB::Trouble* trouble) const;
  bool deleteInFiles(const BrowerObj& item, ToGetDB::Outcome (ToGetDB::*remover)(const QString&) const,
                     ToGetDB::Trouble* trouble) const;
  // Removes the whole files itemFiles names beside the item's own path.
  bool deleteBeside(const BrowerObj& item, ToGetDB::Trouble* trouble) const;
  int countWith(const QString& path, int (ToGetDB::*counter)(const QString&, ToGetDB::Trouble*) const,
                ToGetDB::Trouble* trouble) const;
  bool deleteWith(const QString& path, ToGetDB::Outcome (ToGetDB::*remover)(const QString&) const,
                  ToGetDB::Trouble* trouble) const;

  Environment env_;
  ProfileFiles files_;
};
