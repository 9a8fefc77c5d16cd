#pragma once
#include "BrowerObj.h"
#include "ProfileFiles.h"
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
  // The Firefox profile inside a profiles folder; empty when there is none.
  QString getDefaultWithPath(const QString& profilesFolder) const;

  // Sizes: a byte text, a count text or the empty string.
  QString sizeOfItem(const BrowerObj& item) const;
  QString getGoogleFileSizeWithBrower(const BrowerObj& item) const;
  QString getFirefoxSizeWithBrower(const BrowerObj& item) const;
  QString getOpearSizeWithBrower(const BrowerObj& item) const;
  QString getSafariSizeWithBrower(const BrowerObj& item) const;
  int64_t fileSizeWithPath(const QString& path) const { return files_.fileSizeWithPath(path); }
  std::optional<QStringList> getAllFileWithPath(const QString& path) const { return files_.getAllFileWithPath(path); }
  static QString byteText(int64_t bytes);
  // "0 Item", "1 Items", "2 Items" …
  static QString countText(int count);

  // Cleaning one item. True when its data is gone (or there was none); newSize then receives the
  // text to show, which stays empty when the rule leaves the item as it was.
  // why, when given, receives the reason an item was left alone.
  bool cleanItem(const BrowerObj& item, QString* newSize, QString* why = nullptr) const;
  // Why an item is left alone: a folder on the way to its data, or the data itself, is a link.
  QString leftAloneWhy(const BrowerObj& item) const;
  // The size text of an item left alone.
  static QString leftAloneText() { return QStringLiteral("Left alone"); }
  bool deleteGoogleWithBrower(const BrowerObj& item, QString* newSize) const;
  bool deleteFirefoxWithBrower(const BrowerObj& item, QString* newSize) const;
  bool deleteOpearWithBrower(const BrowerObj& item, QString* newSize) const;
  bool deleteSafariWithBrower(const BrowerObj& item, QString* newSize) const;
  // Removes a file or folder below the home; true when it is gone or was never there.
  bool deleteFileWithPath(const QString& path) const;

  // The user's Safari folder; Safari is left alone when it cannot be written.
  QString safariFolder() const;
  bool safariFolderWritable() const;

  // Which browser a running program is, by its program name; empty for none.
  static QString browserKeyForProgram(const QString& programName);

 private:
  QString safariPath(const QString& rel) const { return safariFolder() + "/" + rel; }
  // Sum of the sizes of the entries of a folder whose names contain part.
  int64_t sizeOfEntriesContaining(const QString& folder, const QString& part) const;
  bool deleteEntriesContaining(const QString& folder, const QString& part) const;
  QString firefoxProfile(const BrowerObj& item) const;
  // A database count, 0 unless the path is a plain file below the home.
  int countWith(const QString& path, int (ToGetDB::*counter)(const QString&) const) const;
  bool deleteWith(const QString& path, bool (ToGetDB::*remover)(const QString&) const) const;

  Environment env_;
  ProfileFiles files_;
};
