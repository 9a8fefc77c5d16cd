#include "ToGetDB.h"

#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {


// A connection to one browser database for the length of one call.
class Connection {
 public:
  explicit Connection(const QString& path) {
    // Only an existing plain file with a single name: a link or a second hard link could lead a
    // process running as root to someone else's file.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      qWarning("Browser database %s: not a plain file", qUtf8Printable(path));
      return;
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
      qWarning("Browser database %s cannot be opened: %s", qUtf8Printable(path), db_ ? sqlite3_errmsg(db_) : "");
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, ToGetDB::kBusyTimeoutMs);
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  // Runs a statement to its end; the primary result code of the last step.
  int exec(const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      }
    }
    sqlite3_finalize(st);
    return rc & 0xff;
  }

  bool hasTable(const char* table) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "select 1 from sqlite_master where type = 'table' and name = ?1", -1, &st,
                           nullptr) != SQLITE_OK)
      return false;
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
  }

  QString journalMode() {
    sqlite3_stmt* st = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db_, "pragma journal_mode", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return mode.toLower();
  }

  // Checkpoints a write-ahead log into the file and empties it; false when a reader stood in the way.
  bool checkpointWal() {
    sqlite3_stmt* st = nullptr;
    bool clear = false;
    if (sqlite3_prepare_v2(db_, "pragma wal_checkpoint(TRUNCATE)", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      clear = sqlite3_column_int(st, 0) == 0;
    sqlite3_finalize(st);
    return clear;
  }

  const char* error() const { return sqlite3_errmsg(db_); }

 private:
  sqlite3* db_ = nullptr;
};

class Hold : public ToGetDB::ExclusiveHold {
 public:
  explicit Hold(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
  ~Hold() override { c_->exec("rollback"); }

 private:
  std::unique_ptr<Connection> c_;
};

}  // namespace

ToGetDB* ToGetDB::returnToGetDB() {
  static ToGetDB* shared = new ToGetDB;  // thread-safe first use; lives until the process ends
  return shared;
}

int ToGetDB::count(const QString& path, const char* sql) const {
  Connection c(path);
  if (!c) return 0;
  sqlite3_stmt* st = nullptr;
  int n = 0;
  if (sqlite3_prepare_v2(c.handle(), sql, -1, &st, nullptr) != SQLITE_OK) {
    qWarning("---%s: %s", qUtf8Printable(path), c.error());
  } else if (sqlite3_step(st) == SQLITE_ROW) {
    n = sqlite3_column_int(st, 0);
    qInfo("---%s ------%d", qUtf8Printable(path), n);
  } else {
    qWarning("---%s: %s", qUtf8Printable(path), c.error());
  }
  sqlite3_finalize(st);
  return n;
}

bool ToGetDB::deleteRows(const QString& path, std::initializer_list<const char*> statements) const {
  Connection c(path);
  if (!c) return false;
  // Deleted rows are overwritten, not merely unlinked from the file's pages.
  if (c.exec("pragma secure_delete = on") != SQLITE_DONE || c.exec("begin immediate") != SQLITE_DONE) {
    qWarning("delete time error: %s: %s", qUtf8Printable(path), c.error());
    return false;
  }
  bool ok = true;
  for (const char* sql : statements) {
    const char* table = sql + sizeof("delete from ") - 1;
    if (!c.hasTable(table)) continue;
    if (c.exec(sql) != SQLITE_DONE) {
      qWarning("delete base error: %s: %s: %s", qUtf8Printable(path), sql, c.error());
      ok = false;
      break;
    }
  }
  if (ok && c.exec("commit") != SQLITE_DONE) {
    qWarning("delete time error: %s: %s", qUtf8Printable(path), c.error());
    ok = false;
  }
  if (!ok) {
    c.exec("rollback");
    return false;
  }
  qInfo("---%s", qUtf8Printable(path));
  // The deleted rows' old pages may still sit in a write-ahead log: fold it in and empty it.
  if (c.journalMode() == QLatin1String("wal") && !c.checkpointWal())
    qWarning("---%s: the log could not be emptied yet", qUtf8Printable(path));
  return true;
}

ToGetDB::HoldResult ToGetDB::holdExclusively(const QString& path, std::unique_ptr<ExclusiveHold>* hold) {
  auto c = std::make_unique<Connection>(path);
  if (!*c) return HoldResult::NotADatabase;
  // Exclusive locking mode makes the transaction take the file's own lock in every journal mode,
  // write-ahead included, where every open connection keeps a shared lock on the file.
  if (c->exec("pragma locking_mode = exclusive") != SQLITE_DONE) return HoldResult::NotADatabase;
  const int rc = c->exec("begin exclusive");
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return HoldResult::Busy;
  if (rc != SQLITE_DONE) return HoldResult::NotADatabase;
  // The lock is only taken once the file is read.
  const int read = c->exec("select count(*) from sqlite_master");
  if (read == SQLITE_BUSY || read == SQLITE_LOCKED) return HoldResult::Busy;
  if (read != SQLITE_DONE) return HoldResult::NotADatabase;
  *hold = std::make_unique<Hold>(std::move(c));
  return HoldResult::Held;
}

int ToGetDB::getGoogleHistoryItems(const QString& p) const { return count(p, "select count(*) from urls"); }
int ToGetDB::getGoogleDownloadItems(const QString& p) const { return count(p, "select count(*) from downloads"); }
int ToGetDB::getGooglePasswordItems(const QString& p) const { return count(p, "select count(*) from logins"); }
int ToGetDB::getGoogleCookiesItems(const QString& p) const { return count(p, "select count(*) from cookies"); }
int ToGetDB::getGoogleFormValueItems(const QString& p) const { return count(p, "select count(*) from autofill"); }
int ToGetDB::getOperaHistoryItems(const QString& p) const { return count(p, "select count(*) from urls"); }
int ToGetDB::getOperaDownloadItems(const QString& p) const { return count(p, "select count(*) from downloads"); }
int ToGetDB::getOperaPasswordItems(const QString& p) const {
  return count(p, "select count(*) from keyword_search_terms");
}
int ToGetDB::getFirefoxHistoryItems(const QString& p) const {
  return count(p, "select count(*) from moz_historyvisits");
}
int ToGetDB::getFirefoxDownloadItmes(const QString& p) const { return count(p, "select count(*) from moz_annos"); }
int ToGetDB::getFirefoxPasswordItems(const QString& p) const { return count(p, "select count(*) from moz_keywords"); }
int ToGetDB::getSafariBrowsingHistoryItems(const QString& p) const {
  return count(p, "select count(*) from history_visits");
}

bool ToGetDB::toDeleteHistoryWith(const QString& p) const { return deleteRows(p, {"delete from urls"}); }
bool ToGetDB::toDeleteDownloadWith(const QString& p) const {
  return deleteRows(p, {"delete from downloads", "delete from downloads_url_chains"});
}
bool ToGetDB::toDeletePasswordWith(const QString& p) const { return deleteRows(p, {"delete from logins"}); }
bool ToGetDB::toDeleteGoogleCookiesWith(const QString& p) const { return deleteRows(p, {"delete from cookies"}); }
bool ToGetDB::toDeleteFormValuesWith(const QString& p) const { return deleteRows(p, {"delete from autofill"}); }
bool ToGetDB::operaDeleteHistoryWith(const QString& p) const {
  return deleteRows(p, {"delete from urls", "delete from visits"});
}
bool ToGetDB::operaDeleteDownloadWith(const QString& p) const {
  return deleteRows(p, {"delete from downloads", "delete from downloads_url_chains"});
}
bool ToGetDB::operaDeletePasswordWith(const QString& p) const {
  return deleteRows(p, {"delete from keyword_search_terms"});
}
bool ToGetDB::firefoxDeleteHistoryWith(const QString& p) const {
  return deleteRows(p, {"delete from moz_historyvisits"});
}
bool ToGetDB::firefoxDeleteDownloadWith(const QString& p) const { return deleteRows(p, {"delete from moz_annos"}); }
bool ToGetDB::firefoxDeletePasswordWith(const QString& p) const { return deleteRows(p, {"delete from moz_keywords"}); }
bool ToGetDB::safariDeleteHistoryWith(const QString& p) const {
  return deleteRows(p, {"delete from history_items", "delete from history_visits"});
}
