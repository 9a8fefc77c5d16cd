#include "DoDataBase.h"

#include "PublicUtilities.h"
#include "ResourcePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <utility>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

namespace {

const char kTimeFormat[] = "yyyy-MM-dd HH-mm-ss";

// An open database for one operation; no handle outlives the call.
class Db {
 public:
  explicit Db(const QString& path) {
    if (!isPlainFile(path)) return;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
      qWarning("History database %s cannot be opened: %s", qPrintable(path), db_ ? sqlite3_errmsg(db_) : "");
      problem_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("it cannot be opened");
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // Another program may hold the file for a moment; longer than this, it is in use, not damaged.
    sqlite3_busy_timeout(db_, 1500);
    // A database of anything else is not a history: it is never written into, and is set aside
    // as unreadable like a damaged file. One that cannot be looked at now (busy) is neither.
    const int schema = isHistory();
    if (schema == kNotHistory) damaged_ = true;
    if (schema != kHistory) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // A missing or empty file gets its tables.
    exec("CREATE TABLE IF NOT EXISTS TimeBase (Time TEXT, Type TEXT);"
         "CREATE TABLE IF NOT EXISTS BaseTable (Itmes TEXT, ErasureAlgorithm TEXT, Result TEXT, Time TEXT);");
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  explicit operator bool() const { return db_ != nullptr; }
  // The file is no database, or a damaged one: no retry can read it.
  bool damaged() const { return damaged_; }
  // Another connection held the file longer than the wait.
  bool busy() const { return busy_; }
  // Why the file was not used, in words; empty when it was.
  QString problem() const { return problem_; }

  bool exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    note(rc);
    const bool ok = rc == SQLITE_OK;
    if (!ok) qWarning("History database: %s", err ? err : "error");
    sqlite3_free(err);
    return ok;
  }

  // Runs one statement with text parameters; rows (if any) go to onRow.
  bool run(const char* sql, const QStringList& params, const std::function<void(sqlite3_stmt*)>& onRow = {}) {
    sqlite3_stmt* st = nullptr;
    if (const int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr); rc != SQLITE_OK) {
      note(rc);
      qWarning("History database: %s", sqlite3_errmsg(db_));
      return false;
    }
    for (int i = 0; i < params.size(); ++i) {
      const QByteArray v = params[i].toUtf8();
      sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      if (onRow) onRow(st);
    sqlite3_finalize(st);
    note(rc);
    if (rc != SQLITE_DONE) qWarning("History database: %s", sqlite3_errmsg(db_));
    return rc == SQLITE_DONE;
  }

 private:
  enum { kHistory, kNotHistory, kUnknown };
  // The history is a regular file of root's own; made (only root can read it) when missing. A link,
  // a FIFO or a device in its place is refused, never followed or opened for writing.
  bool isPlainFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
      fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      problem_ = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(path)
                                : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
      qWarning("History database refused: %s", qPrintable(problem_));
      return false;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
      problem_ = QStringLiteral("%1 is not a regular file").arg(path);
      qWarning("History database refused: %s", qPrintable(problem_));
    }
    return regular;
  }
  // No tables (a new file) or exactly the history's two tables with their columns.
  int isHistory() {
    QStringList tables;
    if (!run("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
             [&](sqlite3_stmt* st) { tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); }))
      return damaged_ ? kNotHistory : kUnknown;
    if (tables.isEmpty()) return kHistory;
    const QMap<QString, QStringList> expected{
        {QStringLiteral("TimeBase"), {QStringLiteral("Time"), QStringLiteral("Type")}},
        {QStringLiteral("BaseTable"),
         {QStringLiteral("Itmes"), QStringLiteral("ErasureAlgorithm"), QStringLiteral("Result"), QStringLiteral("Time")}}};
    tables.sort();
    if (tables != QStringList{QStringLiteral("BaseTable"), QStringLiteral("TimeBase")}) return kNotHistory;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      QStringList columns;
      const QByteArray sql = "PRAGMA table_info(" + it.key().toUtf8() + ")";
      if (!run(sql.constData(), {},
               [&](sqlite3_stmt* st) { columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))); }))
        return damaged_ ? kNotHistory : kUnknown;
      if (columns != it.value()) return kNotHistory;
    }
    return kHistory;
  }
  void note(int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) damaged_ = true;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) busy_ = true;
    if (primary == SQLITE_READONLY) problem_ = QStringLiteral("the file cannot be written");
  }
  sqlite3* db_ = nullptr;
  bool damaged_ = false;
  bool busy_ = false;
  QString problem_;
};

// Moves an unreadable history aside under a name no file has, with its journals, so that nothing
// of it is overwritten and a fresh history can start under the real name.
QString setAside(const QString& path, const QDateTime& when) {
  const QString stem = path + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 0; n < 1000; ++n) {
    const QString aside = n == 0 ? stem : stem + QStringLiteral("-%1").arg(n);
    if (::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                    RENAME_NOREPLACE) == 0) {
      for (const char* journal : {"-journal", "-wal", "-shm"})
        ::renameat2(AT_FDCWD, QFile::encodeName(path + QLatin1String(journal)).constData(), AT_FDCWD,
                    QFile::encodeName(aside + QLatin1String(journal)).constData(), RENAME_NOREPLACE);
      qWarning("History database %s cannot be read; kept as %s", qPrintable(path), qPrintable(aside));
      return aside;
    }
    if (errno != EEXIST) break;
  }
  qWarning("History database %s cannot be read nor set aside", qPrintable(path));
  return {};
}

QString column(sqlite3_stmt* st, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

const HistoryLine kCaption{QStringLiteral("Items"), QStringLiteral("Erasure Standard"), QStringLiteral("Result")};

bool storeRun(Db& db, const QString& key, const QString& type, const QVector<HistoryLine>& lines) {
  if (!db || db.damaged()) return false;
  // One transaction per run: a run is stored whole or not at all.
  if (!db.exec("BEGIN IMMEDIATE")) return false;
  bool ok = db.run("INSERT INTO TimeBase (Time,Type) VALUES (?,?);", {key, type});
  const char* insertLine = "INSERT INTO BaseTable (Itmes, ErasureAlgorithm,Result,Time) VALUES (?,?,?,?);";
  ok = ok && db.run(insertLine, {kCaption.items, kCaption.erasureStandard, kCaption.result, key});
  for (const HistoryLine& line : lines)
    ok = ok && db.run(insertLine, {line.items, line.erasureStandard, line.result, key});
  if (!ok) {
    db.exec("ROLLBACK");
    return false;
  }
  return db.exec("COMMIT");
}

}  // namespace

DoDataBase* DoDataBase::returnDoDataBase() {
  static DoDataBase instance;
  return &instance;
}

QString DoDataBase::timeKey(const QDateTime& when) { return when.toString(QString::fromLatin1(kTimeFormat)); }

QString DoDataBase::getDataBase() const {
  return pathOverride_.isEmpty() ? ResourcePaths::resource(QStringLiteral("DataBase.db")) : pathOverride_;
}

void DoDataBase::setClockForTesting(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
void DoDataBase::setPathForTesting(const QString& path) {
  QMutexLocker l(&lock_);
  pathOverride_ = path;
  unreadableKeptAs_.clear();
  setAsideNotice_.clear();
}
namespace {
QString damagedKeptText() {
  return QStringLiteral("The erasure history is damaged and could not be set aside to start a new one.");
}
}  // namespace

QDateTime DoDataBase::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

void DoDataBase::noteLocked(bool busy, const QString& problem) {
  if (busy)
    problem_ = busyText();
  else if (!problem.isEmpty())
    problem_ = QStringLiteral("The erasure history cannot be used: %1.").arg(problem);
  else
    problem_ = QStringLiteral("The erasure history could not be changed.");
}

bool DoDataBase::writeRun(const QString& type, const QVector<HistoryLine>& lines) {
  QMutexLocker l(&lock_);
  problem_.clear();
  const QString key = timeKey(now());
  {
    Db db(getDataBase());
    if (storeRun(db, key, type, lines)) return true;
    if (!db.damaged()) {
      noteLocked(db.busy(), db.problem());
      return false;
    }
  }
  if (!recoverLocked()) return false;
  Db fresh(getDataBase());
  if (storeRun(fresh, key, type, lines)) return true;
  noteLocked(fresh.busy(), fresh.problem());
  return false;
}

bool DoDataBase::recoverLocked() {
  const QString path = getDataBase();
  struct stat st {};
  // Only a regular file that failed its own check is moved aside; a link or anything else in its
  // place is refused where it stands.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const QString aside = setAside(path, now());
  if (aside.isEmpty()) return false;
  unreadableKeptAs_ = aside;
  setAsideNotice_ = aside;
  return true;
}

QString DoDataBase::problem() const {
  QMutexLocker l(&lock_);
  return problem_;
}

bool DoDataBase::wasBusy() const {
  QMutexLocker l(&lock_);
  return problem_ == busyText();
}

QString DoDataBase::takeSetAsideNotice() {
  QMutexLocker l(&lock_);
  return std::exchange(setAsideNotice_, QString());
}

QString DoDataBase::unreadableKeptAs() const {
  QMutexLocker l(&lock_);
  return unreadableKeptAs_;
}


bool DoDataBase::writePlistForHistoryWithArr(const QVector<HistoryItem>& items) {
  if (items.isEmpty()) return true;
  const QString standard = PublicUtilities::getEraserTimes();
  QVector<HistoryLine> lines;
  for (const HistoryItem& it : items) lines.append({it.url, standard, it.failStr});
  return writeRun(QStringLiteral("WipeFile"), lines);
}

bool DoDataBase::writeWipeVolumesOrFree(const QString& volumeName, const QString& endText, bool freeSpace) {
  const QString item = (freeSpace ? QStringLiteral("Erase Free Space:%1") : QStringLiteral("Erase Hard Drive:%1"))
                           .arg(volumeName);
  return writeRun(QStringLiteral("WipeVolume"), {{item, PublicUtilities::getEraserTimes(), endText}});
}

QMap<QString, QVector<HistoryLine>> DoDataBase::getAllData() {
  QMutexLocker l(&lock_);
  problem_.clear();
  QMap<QString, QVector<HistoryLine>> out;
  {
    Db db(getDataBase());
    // Two scans in one read: every run, then every line, each line filed under its run.
    bool ok = db && db.exec("BEGIN");
    ok = ok && db.run("SELECT Time FROM TimeBase", {}, [&](sqlite3_stmt* st) { out.insert(column(st, 0), {}); });
    ok = ok && db.run("SELECT Itmes, ErasureAlgorithm, Result, Time FROM BaseTable ORDER BY rowid", {},
                      [&](sqlite3_stmt* st) {
                        const auto it = out.find(column(st, 3));
                        if (it != out.end()) it->append({column(st, 0), column(st, 1), column(st, 2)});
                      });
    if (db) db.exec(ok ? "COMMIT" : "ROLLBACK");
    if (ok) return out;
    out.clear();
    if (!db.damaged()) {
      noteLocked(db.busy(), db.problem());
      return out;
    }
  }
  // What could be read of a damaged file is not shown as the history: the file is kept aside whole.
  if (recoverLocked())
    Db fresh(getDataBase());
  else
    problem_ = damagedKeptText();
  return out;
}

DoDataBase::Summary DoDataBase::getSummary() {
  QMutexLocker l(&lock_);
  problem_.clear();
  Summary out;
  {
    Db db(getDataBase());
    bool ok = db && db.exec("BEGIN");
    ok = ok && db.run("SELECT DISTINCT Time FROM TimeBase ORDER BY Time DESC", {},
                      [&](sqlite3_stmt* st) { out.keys << column(st, 0); });
    QSet<QString> standards, results;
    ok = ok && db.run("SELECT DISTINCT ErasureAlgorithm, Result FROM BaseTable", {}, [&](sqlite3_stmt* st) {
      standards.insert(column(st, 0));
      results.insert(column(st, 1));
    });
    out.standards = standards.values();
    out.results = results.values();
    if (db) db.exec(ok ? "COMMIT" : "ROLLBACK");
    out.ok = ok;
    if (ok) return out;
    out = Summary{};
    if (!db.damaged()) {
      noteLocked(db.busy(), db.problem());
      return out;
    }
  }
  // A damaged file that could not be moved aside is no empty history: it is said as it is.
  if (!recoverLocked()) {
    problem_ = damagedKeptText();
    return out;
  }
  Db fresh(getDataBase());
  out.ok = true;  // a fresh, empty history
  return out;
}

std::optional<QVector<HistoryLine>> DoDataBase::getLines(const QString& key) {
  QMutexLocker l(&lock_);
  problem_.clear();
  Db db(getDataBase());
  QVector<HistoryLine> lines;
  if (db && db.run("SELECT Itmes, ErasureAlgorithm, Result FROM BaseTable WHERE Time = ? ORDER BY rowid", {key},
                   [&](sqlite3_stmt* st) { lines.append({column(st, 0), column(st, 1), column(st, 2)}); }))
    return lines;
  noteLocked(db.busy(), db.problem());
  return std::nullopt;
}

QVector<std::pair<QString, QVector<HistoryLine>>> DoDataBase::getAllDataWithKey(const QString& type) {
  QVector<std::pair<QString, QVector<HistoryLine>>> out;
  QStringList keys;
  {
    QMutexLocker l(&lock_);
    Db db(getDataBase());
    if (db)
      db.run("SELECT Time FROM TimeBase WHERE Type = ? ORDER BY Time DESC", {type},
             [&](sqlite3_stmt* st) { keys << column(st, 0); });
  }
  const QMap<QString, QVector<HistoryLine>> all = getAllData();
  for (const QString& key : keys)
    if (all.contains(key)) out.append({key, all.value(key)});
  return out;
}

bool DoDataBase::deleteDataWithKey(const QString& key) { return deleteDataWithKeys({key}); }

bool DoDataBase::deleteDataWithKeys(const QStringList& keys) {
  QMutexLocker l(&lock_);
  problem_.clear();
  Db db(getDataBase());
  // All or nothing: a list that could not be emptied stays as it was.
  bool ok = db && db.exec("BEGIN IMMEDIATE");
  if (!ok) {
    noteLocked(db.busy(), db.problem());
    return false;
  }
  ok = db.exec("CREATE TEMP TABLE IF NOT EXISTS Doomed (Time TEXT PRIMARY KEY)") && db.exec("DELETE FROM temp.Doomed");
  for (const QString& key : keys) ok = ok && db.run("INSERT OR IGNORE INTO temp.Doomed VALUES (?)", {key});
  ok = ok && db.run("DELETE FROM TimeBase WHERE Time IN (SELECT Time FROM temp.Doomed)", {}) &&
       db.run("DELETE FROM BaseTable WHERE Time IN (SELECT Time FROM temp.Doomed)", {});
  ok = ok && db.exec("COMMIT");
  if (!ok) {
    db.exec("ROLLBACK");
    noteLocked(db.busy(), db.problem());
  }
  return ok;
}

void DoDataBase::TestDataBase() {
  qInfo("Shredding runs: %lld", static_cast<long long>(getAllDataWithKey(QStringLiteral("WipeFile")).size()));
  writePlistForHistoryWithArr({{QStringLiteral("/test"), QStringLiteral("Cancel")}});
}
