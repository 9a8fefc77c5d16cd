#pragma once
#include <QString>
#include <memory>

// Counts and deletes rows in the browsers' own SQLite databases. Every call opens the file, runs
// its fixed statements and closes it again; nothing stays open between calls, so calls from any
// thread do not interfere.
//
// The databases belong to the browsers, so a call never creates a file, never follows a link to
// one, waits a while for a lock and then gives up rather than forcing anything: a delete runs its
// statements in one transaction (all of them or none), overwrites what it deleted (secure delete)
// and reports whether it took effect. A table the file does not have holds nothing to delete.
class ToGetDB {
 public:
  // The shared instance, made on first use from any thread and kept for the life of the process.
  static ToGetDB* returnToGetDB();

  // Counts: 0 when the file or table is missing or the file cannot be read.
  int getGoogleHistoryItems(const QString& path) const;
  int getGoogleDownloadItems(const QString& path) const;
  int getGooglePasswordItems(const QString& path) const;
  int getGoogleCookiesItems(const QString& path) const;
  // The form values Chrome keeps in "Web Data" (its autofill table).
  int getGoogleFormValueItems(const QString& path) const;
  int getOperaHistoryItems(const QString& path) const;
  int getOperaDownloadItems(const QString& path) const;
  int getOperaPasswordItems(const QString& path) const;
  int getFirefoxHistoryItems(const QString& path) const;
  int getFirefoxDownloadItmes(const QString& path) const;
  int getFirefoxPasswordItems(const QString& path) const;
  int getSafariBrowsingHistoryItems(const QString& path) const;

  // Deletes: true when the rows are gone (or there were none to delete); false when the file is
  // missing, locked by a running browser or not a database, and then nothing changed.
  bool toDeleteHistoryWith(const QString& path) const;
  bool toDeleteDownloadWith(const QString& path) const;
  bool toDeletePasswordWith(const QString& path) const;
  bool toDeleteGoogleCookiesWith(const QString& path) const;
  // Only the form values: saved addresses, payment cards and search engines in the same file stay.
  bool toDeleteFormValuesWith(const QString& path) const;
  bool operaDeleteHistoryWith(const QString& path) const;
  bool operaDeleteDownloadWith(const QString& path) const;
  bool operaDeletePasswordWith(const QString& path) const;
  bool firefoxDeleteHistoryWith(const QString& path) const;
  bool firefoxDeleteDownloadWith(const QString& path) const;
  bool firefoxDeletePasswordWith(const QString& path) const;
  bool safariDeleteHistoryWith(const QString& path) const;

  // A hold on a whole database file before it is removed: while it lasts nobody else has the
  // file open for reading or writing.
  class ExclusiveHold {
   public:
    virtual ~ExclusiveHold() = default;
  };
  enum class HoldResult { Held, NotADatabase, Busy };
  // Busy when another connection (a running browser) uses the file; NotADatabase when SQLite
  // cannot read it as a database at all, which nobody can be using as one either.
  static HoldResult holdExclusively(const QString& path, std::unique_ptr<ExclusiveHold>* hold);

  // How long a call waits for a browser's lock before it gives up.
  static constexpr int kBusyTimeoutMs = 2000;

  QString eraserTimes;

 private:
  ToGetDB() = default;
  int count(const QString& path, const char* table) const;
  bool deleteRows(const QString& path, std::initializer_list<const char*> tables) const;
};
