#include "ToGetDB.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

using Trouble = ToGetDB::Trouble;

bool busy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// The size of a file beside the database ("-wal", "-journal"); -1 when there is none.
qint64 sideFileSize(const QString& path, const char* suffix) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

// A connection to one browser database for the length of one call.
class Connection {
 public:
  // A read-only connection never writes the file or its log: a count checkpoints nothing.
  explicit Connection(const QString& path, bool readOnly = false) : path_(path) {
    // Only an existing plain file with a single name: a link or a second hard link could lead a
    // process running as root to someone else's file.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
      missing_ = errno == ENOENT || errno == ENOTDIR;
      if (!missing_) why_ = QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
      why_ = QStringLiteral("%1 is not a plain file: left alone").arg(path);
      return;
    }
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
      why_ = QStringLiteral("%1 cannot be opened: %2").arg(path, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory"));
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, ToGetDB::kBusyTimeoutMs);
  }
  ~Connection() { close(); }
  void close() {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }
  // No file at all: nothing to count or delete, and no trouble either.
  bool missing() const { return missing_; }
  // Why the file could not be opened.
  const QString& why() const { return why_; }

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

  // A single integer result; rc receives the primary result code (SQLITE_ROW when there was one).
  long long value(const char* sql, int* rc) {
    sqlite3_stmt* st = nullptr;
    long long v = 0;
    *rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (*rc == SQLITE_OK) {
      *rc = sqlite3_step(st);
      if (*rc == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    *rc &= 0xff;
    return v;
  }

  // 1 when the table is there, 0 when not, -1 when the schema could not be read (rc says why).
  int hasTable(const char* table, int* rc) {
    sqlite3_stmt* st = nullptr;
    *rc = sqlite3_prepare_v2(db_, "select 1 from sqlite_master where type = 'table' and name = ?1", -1, &st, nullptr);
    if (*rc != SQLITE_OK) {
      *rc &= 0xff;
      return -1;
    }
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    *rc = sqlite3_step(st) & 0xff;
    sqlite3_finalize(st);
    if (*rc == SQLITE_ROW) return 1;
    return *rc == SQLITE_DONE ? 0 : -1;
  }

  // Whether the file fails its own quick check: nothing when it passes, else the result code of
  // the check (SQLITE_CORRUPT when it ran and found damage, SQLITE_BUSY when it could not read).
  std::optional<int> damaged() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "pragma quick_check", -1, &st, nullptr);
    bool ok = false;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(st);
      const auto* text = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : nullptr;
      ok = text && std::strcmp(text, "ok") == 0;
      // A damaged file gives one row per finding; a sound one a single "ok".
      if (ok) ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    if (ok) return std::nullopt;
    rc &= 0xff;
    return rc == SQLITE_ROW || rc == SQLITE_OK || rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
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

  // The reason for a failed step, naming the file.
  Trouble trouble(int rc) const {
    Trouble t;
    t.inUse = busy(rc);
    // A file cut short or overwritten is damaged, whichever step found it.
    const bool damaged = (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
    t.why = t.inUse   ? QStringLiteral("%1 is in use by a running program").arg(path_)
            : damaged ? QStringLiteral("%1: the database is damaged: left alone").arg(path_)
                      : QStringLiteral("%1: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
    return t;
  }

 private:
  QString path_;
  sqlite3* db_ = nullptr;
  bool missing_ = false;
  QString why_;
};

class Hold : public ToGetDB::ExclusiveHold {
 public:
  explicit Hold(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
  ~Hold() override { c_->exec("rollback"); }

 private:
  std::unique_ptr<Connection> c_;
};


// The file's bytes, summed up; nothing when it cannot be read.
std::optional<QByteArray> digestOf(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  char buf[1 << 16];
  ssize_t n = 0;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) hash.addData(QByteArrayView(buf, n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return hash.result();
}

// Why the database's folder does not let a journal be made and removed there (a read-only
// folder, a full or read-only file system); empty when it does. SQLite finds out only when it
// commits, after the file is written.
QString journalRoomWhy(const QString& path) {
  const QByteArray folder = QFile::encodeName(path.section('/', 0, -2));
  const QByteArray probe = folder + "/.orvelle-journal-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return QStringLiteral("%1: its folder does not let its journal be made (%2): left alone")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  ::close(fd);
  if (::unlink(probe.constData()) != 0)
    return QStringLiteral("%1: its folder does not let its journal be removed (%2): left alone")
        .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
  return {};
}

void setTrouble(Trouble* out, const Trouble& t) {
  if (out) *out = t;
  if (t.any()) qWarning("---%s", qUtf8Printable(t.why));
}

// Firefox's places: those a bookmark, a keyword or a download keeps stay with every history clean.
#define FIREFOX_KEPT_PLACE                                                                       \
  "(foreign_count > 0 or id in (select fk from moz_bookmarks where fk is not null) or "          \
  "id in (select place_id from moz_keywords where place_id is not null) or "                     \
  "id in (select place_id from moz_annos))"

// Once places go, what hangs off them goes too: their extra data, and origins no place uses.
const ToGetDB::Step kFirefoxExtrasOfGonePlaces = {
    {"moz_places_extra", "moz_places"},
    "delete from moz_places_extra where place_id not in (select id from moz_places)",
    "select count(*) from moz_places_extra where place_id not in (select id from moz_places)"};
const ToGetDB::Step kFirefoxOriginsOfGonePlaces = {
    {"moz_origins", "moz_places"},
    "delete from moz_origins where id not in (select origin_id from moz_places where origin_id is not null)",
    "select count(*) from moz_origins where id not in (select origin_id from moz_places where origin_id is not null)"};

std::function<void(const QString&)>& beforeCommit() {
  static std::function<void(const QString&)> hook;
  return hook;
}

}  // namespace

void ToGetDB::setBeforeCommitForTesting(std::function<void(const QString&)> hook) { beforeCommit() = std::move(hook); }

ToGetDB* ToGetDB::returnToGetDB() {
  static ToGetDB* shared = new ToGetDB;  // thread-safe first use; lives until the process ends
  return shared;
}

int ToGetDB::count(const QString& path, const char* table, const char* sql, Trouble* trouble) const {
  if (trouble) *trouble = {};
  // A log beside the file holds what the browser wrote last: a read-only connection reads it
  // without folding it into the file (as the last connection to close would). Without one, a
  // connection that may write makes and removes its own empty log, and the file stays as it is.
  Connection c(path, sideFileSize(path, "-wal") > 0);
  if (!c) {
    if (!c.missing()) setTrouble(trouble, Trouble{c.why(), false});
    return 0;
  }
  c.exec("pragma query_only = 1");
  int rc = 0;
  const int present = c.hasTable(table, &rc);
  if (present < 0) {
    setTrouble(trouble, c.trouble(rc));
    return 0;
  }
  if (present == 0) return 0;  // another schema: nothing of this kind in it
  const long long n = c.value(sql, &rc);
  if (rc != SQLITE_ROW) {
    setTrouble(trouble, c.trouble(rc));
    return 0;
  }
  qInfo("---%s ------%lld", qUtf8Printable(path), n);
  return int(n);
}

ToGetDB::Outcome ToGetDB::deleteRows(const QString& path, const std::vector<Step>& steps) const {
  Outcome out;
  Connection c(path);
  if (!c) {
    out.trouble.why = c.missing() ? QStringLiteral("%1 does not exist").arg(path) : c.why();
    qWarning("delete time error: %s", qUtf8Printable(out.trouble.why));
    return out;
  }
  auto fail = [&](int rc) {
    out.trouble = c.trouble(rc);
    qWarning("delete base error: %s", qUtf8Printable(out.trouble.why));
    c.exec("rollback");
    return out;
  };
  // Nothing is written where the journal that makes the write undoable cannot be kept.
  if (const QString why = journalRoomWhy(path); !why.isEmpty()) {
    out.trouble.why = why;
    qWarning("delete base error: %s", qUtf8Printable(why));
    return out;
  }
  // Deleted rows are overwritten, not merely unlinked from the file's pages; the copy the file is
  // rewritten through stays in memory rather than in a temporary file.
  int rc = c.exec("pragma secure_delete = on");
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
  c.exec("pragma temp_store = memory");
  if ((rc = c.exec("begin immediate")) != SQLITE_DONE) return fail(rc);
  // Nothing is written into a file that fails its own check: a damaged page rewritten by a delete
  // or a rewrite would lose more than the rows asked for (places.sqlite also holds bookmarks).
  if (const std::optional<int> damaged = c.damaged()) {
    if (busy(*damaged)) return fail(*damaged);
    c.exec("rollback");
    out.trouble.why = QStringLiteral("%1: the database is damaged: left alone").arg(path);
    qWarning("delete base error: %s", qUtf8Printable(out.trouble.why));
    return out;
  }
  // The file as it was, to judge by once a failed commit has been undone.
  const std::optional<QByteArray> before = digestOf(path);
  std::vector<const Step*> ran;
  for (const Step& step : steps) {
    bool all = true;
    for (const char* table : step.tables) {
      const int present = c.hasTable(table, &rc);
      if (present < 0) return fail(rc);
      all = all && present == 1;
    }
    if (!all) continue;
    if ((rc = c.exec(step.sql.constData())) != SQLITE_DONE) return fail(rc);
    ran.push_back(&step);
  }
  // Judged by effect before anything is committed: a row that stayed rolls the whole item back, so
  // a failed item leaves its file as it was.
  for (const Step* step : ran) {
    const QByteArray check =
        step->check.isEmpty() ? QByteArray("select count(*) from ") + step->tables.front() : step->check;
    const long long left = c.value(check.constData(), &rc);
    if (rc != SQLITE_ROW) return fail(rc);
    if (left != 0) {
      c.exec("rollback");
      out.trouble.why = QStringLiteral("%1: %2 rows stayed").arg(path).arg(left);
      qWarning("delete base error: %s", qUtf8Printable(out.trouble.why));
      return out;
    }
  }
  if (beforeCommit()) beforeCommit()(path);
  if ((rc = c.exec("commit")) != SQLITE_DONE) {
    // A commit can fail after the file was written (the journal that ends it cannot be removed):
    // no transaction is left to roll back, and the journal is hot. Reading the file again plays
    // it back; the item fails either way, and says whether the file is as it was.
    out.trouble = c.trouble(rc);
    c.exec("rollback");
    c.close();
    {
      Connection again(path);
      if (again) again.exec("select count(*) from sqlite_master");
    }
    const bool back = before && digestOf(path) == before;
    out.trouble.why += back ? QStringLiteral("; the file is as it was") : QStringLiteral("; the file could not be brought back as it was");
    qWarning("delete base error: %s", qUtf8Printable(out.trouble.why));
    return out;
  }
  // Older copies of the rows (left in free pages and in the free space of pages by the browser's
  // own updates) go only when the whole file is rewritten.
  if (!ran.empty() && (rc = c.exec("vacuum")) != SQLITE_DONE) {
    out.trouble = c.trouble(rc);
    out.trouble.why = QStringLiteral("the rows were deleted, but the file could not be rewritten: ") + out.trouble.why;
    qWarning("delete base error: %s", qUtf8Printable(out.trouble.why));
    return out;
  }
  // The deleted rows' old pages may still sit in a write-ahead log: fold it in and empty it.
  if (c.journalMode() == QLatin1String("wal") && !c.checkpointWal()) {
    out.trouble = {QStringLiteral("%1: its log is in use by a running program and still holds the deleted rows").arg(path), true};
    qWarning("---%s", qUtf8Printable(out.trouble.why));
    return out;
  }
  // No page of the old content in the log or the journal.
  for (const char* suffix : {"-wal", "-journal"}) {
    if (sideFileSize(path, suffix) > 0) {
      out.trouble.why = QStringLiteral("%1%2 still holds old pages").arg(path, QLatin1String(suffix));
      qWarning("---%s", qUtf8Printable(out.trouble.why));
      return out;
    }
  }
  qInfo("---%s", qUtf8Printable(path));
  out.ok = true;
  return out;
}

ToGetDB::Outcome ToGetDB::deleteTables(const QString& path, const std::vector<const char*>& tables) const {
  std::vector<Step> steps;
  for (const char* t : tables) steps.push_back(Step{{t}, QByteArray("delete from ") + t});
  return deleteRows(path, steps);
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

int ToGetDB::getGoogleHistoryItems(const QString& p, Trouble* t) const {
  return count(p, "urls", "select count(*) from urls", t);
}
int ToGetDB::getGoogleDownloadItems(const QString& p, Trouble* t) const {
  return count(p, "downloads", "select count(*) from downloads", t);
}
int ToGetDB::getGooglePasswordItems(const QString& p, Trouble* t) const {
  return count(p, "logins", "select count(*) from logins", t);
}
int ToGetDB::getGoogleCookiesItems(const QString& p, Trouble* t) const {
  return count(p, "cookies", "select count(*) from cookies", t);
}
int ToGetDB::getGoogleFormValueItems(const QString& p, Trouble* t) const {
  return count(p, "autofill", "select count(*) from autofill", t);
}
int ToGetDB::getOperaHistoryItems(const QString& p, Trouble* t) const { return getGoogleHistoryItems(p, t); }
int ToGetDB::getOperaDownloadItems(const QString& p, Trouble* t) const { return getGoogleDownloadItems(p, t); }
int ToGetDB::getOperaPasswordItems(const QString& p, Trouble* t) const { return getGooglePasswordItems(p, t); }
int ToGetDB::getFirefoxHistoryItems(const QString& p, Trouble* t) const {
  return count(p, "moz_places",
               "select count(*) from moz_places where id in (select place_id from moz_historyvisits) or not "
               FIREFOX_KEPT_PLACE,
               t);
}
int ToGetDB::getFirefoxDownloadItmes(const QString& p, Trouble* t) const {
  return count(p, "moz_annos", "select count(distinct place_id) from moz_annos", t);
}
int ToGetDB::getFirefoxPasswordItems(const QString& p, Trouble* t) const {
  // Current releases keep local logins and a mirror of synced ones; older ones one table.
  Trouble local;
  const int n = count(p, "loginsL", "select count(*) from loginsL where is_deleted = 0", &local);
  if (local.any()) {
    setTrouble(t, local);
    return 0;
  }
  if (n > 0) return n + count(p, "loginsM", "select count(*) from loginsM where guid not in (select guid from loginsL)", t);
  const int mirror = count(p, "loginsM", "select count(*) from loginsM", t);
  return mirror > 0 ? mirror : count(p, "moz_logins", "select count(*) from moz_logins", t);
}
int ToGetDB::getFirefoxFormValueItems(const QString& p, Trouble* t) const {
  return count(p, "moz_formhistory", "select count(*) from moz_formhistory", t);
}
int ToGetDB::getSafariBrowsingHistoryItems(const QString& p, Trouble* t) const {
  return count(p, "history_visits", "select count(*) from history_visits", t);
}

namespace {
// Every table of Chrome's "History" that holds a visited address, a page title or a search typed
// on the way; downloads are an item of their own, the file's meta data and sync state stay.
const std::vector<const char*> kChromeHistoryTables = {
    "urls", "visits", "visit_source", "visited_links", "segments", "segment_usage", "keyword_search_terms",
    "content_annotations", "context_annotations", "clusters", "clusters_and_visits", "cluster_keywords",
    "cluster_visit_duplicates", "journeys", "journey_history_entries", "journey_continuation_queries"};
}  // namespace

ToGetDB::Outcome ToGetDB::toDeleteHistoryWith(const QString& p) const { return deleteTables(p, kChromeHistoryTables); }
ToGetDB::Outcome ToGetDB::toDeleteDownloadWith(const QString& p) const {
  return deleteTables(p, {"downloads", "downloads_url_chains", "downloads_slices"});
}
ToGetDB::Outcome ToGetDB::toDeletePasswordWith(const QString& p) const { return deleteTables(p, {"logins"}); }
ToGetDB::Outcome ToGetDB::toDeleteGoogleCookiesWith(const QString& p) const { return deleteTables(p, {"cookies"}); }
ToGetDB::Outcome ToGetDB::toDeleteFormValuesWith(const QString& p) const { return deleteTables(p, {"autofill"}); }
ToGetDB::Outcome ToGetDB::operaDeleteHistoryWith(const QString& p) const { return deleteTables(p, kChromeHistoryTables); }
ToGetDB::Outcome ToGetDB::operaDeleteDownloadWith(const QString& p) const { return toDeleteDownloadWith(p); }
ToGetDB::Outcome ToGetDB::operaDeletePasswordWith(const QString& p) const { return toDeletePasswordWith(p); }

ToGetDB::Outcome ToGetDB::firefoxDeleteHistoryWith(const QString& p) const {
  static const std::vector<Step> steps = {
      {{"moz_historyvisits"}, "delete from moz_historyvisits"},
      {{"moz_historyvisits_extra"}, "delete from moz_historyvisits_extra"},
      {{"moz_inputhistory"}, "delete from moz_inputhistory"},
      {{"moz_places_metadata"}, "delete from moz_places_metadata"},
      {{"moz_places_metadata_search_queries"}, "delete from moz_places_metadata_search_queries"},
      {{"moz_newtab_shortcuts_interaction"}, "delete from moz_newtab_shortcuts_interaction"},
      {{"moz_places", "moz_bookmarks", "moz_keywords", "moz_annos"},
       "delete from moz_places where not " FIREFOX_KEPT_PLACE,
       "select count(*) from moz_places where not " FIREFOX_KEPT_PLACE},
      // What stays was kept by a bookmark or a download: it forgets that it was visited.
      {{"moz_places"},
       "update moz_places set visit_count = 0, last_visit_date = null where visit_count != 0 or "
       "last_visit_date is not null",
       "select count(*) from moz_places where visit_count != 0 or last_visit_date is not null"},
      kFirefoxExtrasOfGonePlaces,
      kFirefoxOriginsOfGonePlaces,
  };
  return deleteRows(p, steps);
}

ToGetDB::Outcome ToGetDB::firefoxDeleteDownloadWith(const QString& p) const {
  static const std::vector<Step> steps = {
      {{"moz_annos"}, "delete from moz_annos"},
      // A place only the download kept, never visited itself, goes with it.
      {{"moz_places", "moz_bookmarks", "moz_keywords", "moz_annos", "moz_historyvisits"},
       "delete from moz_places where not " FIREFOX_KEPT_PLACE " and id not in (select place_id from moz_historyvisits)",
       "select count(*) from moz_places where not " FIREFOX_KEPT_PLACE
       " and id not in (select place_id from moz_historyvisits)"},
      kFirefoxExtrasOfGonePlaces,
      kFirefoxOriginsOfGonePlaces,
  };
  return deleteRows(p, steps);
}

ToGetDB::Outcome ToGetDB::firefoxDeleteFormValuesWith(const QString& p) const {
  return deleteTables(p, {"moz_formhistory", "moz_history_to_sources", "moz_sources"});
}

ToGetDB::Outcome ToGetDB::safariDeleteHistoryWith(const QString& p) const {
  return deleteTables(p, {"history_items", "history_visits"});
}
