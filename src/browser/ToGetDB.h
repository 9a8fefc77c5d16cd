#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Counts and deletes rows in the browsers' own SQLite databases. Every call opens the file, runs
// its fixed statements and closes it again; nothing stays open between calls, so calls from any
// thread do not interfere.
//
// The databases belong to the browsers, so a call never creates a file, never follows a link to
// one, waits a while for a lock and then gives up rather than forcing anything. A count never
// writes the file (a log beside it is read, not folded in). A delete writes only where the file's
// folder lets a journal be made and removed; a commit that fails all the same is undone and the
// file checked against its start before the delete fails. A delete first
// checks the file (a damaged one is left as it is), runs its statements in one transaction and
// checks by effect that the rows are gone before it commits (a row that stayed rolls everything
// back, so a failed delete leaves the file as it was), overwrites what it deleted (secure delete),
// and after the commit rewrites the file so that no older copy of a deleted row lingers in its
// free space, folds the write-ahead log in and empties it, and checks that its log and journal
// hold no old page. A table the file does not have holds nothing to delete.
class ToGetDB {
 public:
  // Why a call could not do its work: the reason to show, and whether a running program holds
  // the file (closing the browser may help) rather than something else being wrong.
  struct Trouble {
    QString why;
    bool inUse = false;
    bool any() const { return !why.isEmpty(); }
  };
  // The outcome of a delete: ok when the rows are gone (or there were none).
  struct Outcome {
    bool ok = false;
    Trouble trouble;
    explicit operator bool() const { return ok; }
  };

  // The shared instance, made on first use from any thread and kept for the life of the process.
  static ToGetDB* returnToGetDB();

  // Counts: 0 when the file or its table is missing. A file that is there but cannot be opened or
  // read as a database also counts 0, and trouble (when given) then says why.
  int getGoogleHistoryItems(const QString& path, Trouble* trouble = nullptr) const;
  int getGoogleDownloadItems(const QString& path, Trouble* trouble = nullptr) const;
  int getGooglePasswordItems(const QString& path, Trouble* trouble = nullptr) const;
  int getGoogleCookiesItems(const QString& path, Trouble* trouble = nullptr) const;
  // The form values Chrome keeps in "Web Data" (its autofill table).
  int getGoogleFormValueItems(const QString& path, Trouble* trouble = nullptr) const;
  int getOperaHistoryItems(const QString& path, Trouble* trouble = nullptr) const;
  int getOperaDownloadItems(const QString& path, Trouble* trouble = nullptr) const;
  // Opera keeps its passwords where Chrome does: the logins of "Login Data".
  int getOperaPasswordItems(const QString& path, Trouble* trouble = nullptr) const;
  // places.sqlite: the places that have visits or that no bookmark, keyword or download keeps.
  int getFirefoxHistoryItems(const QString& path, Trouble* trouble = nullptr) const;
  // places.sqlite: the places that carry download annotations.
  int getFirefoxDownloadItmes(const QString& path, Trouble* trouble = nullptr) const;
  // logins.db or signons.sqlite: the saved logins.
  int getFirefoxPasswordItems(const QString& path, Trouble* trouble = nullptr) const;
  // formhistory.sqlite: the saved form values.
  int getFirefoxFormValueItems(const QString& path, Trouble* trouble = nullptr) const;
  int getSafariBrowsingHistoryItems(const QString& path, Trouble* trouble = nullptr) const;

  // Deletes. Not ok when the file is missing, locked by a running browser, not a database, damaged
  // ("the database is damaged: left alone"), cannot be written, or the effect check found rows
  // (the file then stays as it was) or old pages left; nothing changed then unless the trouble says
  // so.
  // Chrome's (and Opera's) history: the visited addresses and titles with every table that holds
  // one (visits, segments, search terms, annotations, clusters …).
  Outcome toDeleteHistoryWith(const QString& path) const;
  Outcome toDeleteDownloadWith(const QString& path) const;
  Outcome toDeletePasswordWith(const QString& path) const;
  Outcome toDeleteGoogleCookiesWith(const QString& path) const;
  // Only the form values: saved addresses, payment cards and search engines in the same file stay.
  Outcome toDeleteFormValuesWith(const QString& path) const;
  Outcome operaDeleteHistoryWith(const QString& path) const;
  Outcome operaDeleteDownloadWith(const QString& path) const;
  Outcome operaDeletePasswordWith(const QString& path) const;
  // Firefox's places.sqlite: every visit, and every place that no bookmark, keyword or download
  // keeps, with what hangs off them (typed input, page metadata, origins); bookmarks stay.
  Outcome firefoxDeleteHistoryWith(const QString& path) const;
  // The download annotations, and the places only a download kept.
  Outcome firefoxDeleteDownloadWith(const QString& path) const;
  // The saved form values of formhistory.sqlite.
  Outcome firefoxDeleteFormValuesWith(const QString& path) const;
  Outcome safariDeleteHistoryWith(const QString& path) const;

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

  // Called inside a delete's transaction, once its rows are gone and checked and before they are
  // committed; for tests that need a clean caught in the middle.
  static void setBeforeCommitForTesting(std::function<void(const QString& path)> hook);

  // How long a call waits for a browser's lock before it gives up.
  static constexpr int kBusyTimeoutMs = 2000;

  QString eraserTimes;

  // One statement of a delete: it runs only when every table it names is in the file, and
  // afterwards check (a count) must give 0; an empty check counts the rows of the first table.
  struct Step {
    std::vector<const char*> tables;
    QByteArray sql;
    QByteArray check = {};
  };

 private:
  ToGetDB() = default;
  int count(const QString& path, const char* table, const char* sql, Trouble* trouble) const;
  Outcome deleteRows(const QString& path, const std::vector<Step>& steps) const;
  // Empties the tables, each where the file has it.
  Outcome deleteTables(const QString& path, const std::vector<const char*>& tables) const;
};
