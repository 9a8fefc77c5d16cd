#include "DoDataBase.h"

#include "PublicUtilities.h"
#include "ResourcePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <utility>
#include <cerrno>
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
    // A new history is readable by root only, as the installed one is.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      qWarning("History database %s cannot be opened: %s", qPrintable(path), db_ ? sqlite3_errmsg(db_) : "");
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 5000);
    // A database of anything else is not a history: it is never written into, and is set aside
    // as unreadable like a damaged file.
    if (!isHistory()) {
      damaged_ = true;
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
  bool damaged() const { return db_ == nullptr || damaged_; }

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
  // No tables (a new file) or exactly the history's two tables with their columns.
  bool isHistory() {
    QStringList tables;
    if (!run("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
             [&](sqlite3_stmt* st) { tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))); }))
      return false;
    if (tables.isEmpty()) return true;
    const QMap<QString, QStringList> expected{
        {QStringLiteral("TimeBase"), {QStringLiteral("Time"), QStringLiteral("Type")}},
        {QStringLiteral("BaseTable"),
         {QStringLiteral("Itmes"), QStringLiteral("ErasureAlgorithm"), QStringLiteral("Result"), QStringLiteral("Time")}}};
    tables.sort();
    if (tables != QStringList{QStringLiteral("BaseTable"), QStringLiteral("TimeBase")}) return false;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      QStringList columns;
      const QByteArray sql = "PRAGMA table_info(" + it.key().toUtf8() + ")";
      if (!run(sql.constData(), {},
               [&](sqlite3_stmt* st) { columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))); }))
        return false;
      if (columns != it.value()) return false;
    }
    return true;
  }
  void note(int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) damaged_ = true;
  }
  sqlite3* db_ = nullptr;
  bool damaged_ = false;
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

QVector<HistoryLine> linesOf(Db& db, const QString& key) {
  QVector<HistoryLine> lines;
  db.run("SELECT Itmes, ErasureAlgorithm, Result FROM BaseTable WHERE Time = ? ORDER BY rowid", {key},
         [&](sqlite3_stmt* st) { lines.append({column(st, 0), column(st, 1), column(st, 2)}); });
  return lines;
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
QDateTime DoDataBase::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

bool DoDataBase::writeRun(const QString& type, const QVector<HistoryLine>& lines) {
  QMutexLocker l(&lock_);
  const QString key = timeKey(now());
  {
    Db db(getDataBase());
    if (storeRun(db, key, type, lines)) return true;
    if (!db.damaged()) return false;
  }
  if (!recoverLocked()) return false;
  Db fresh(getDataBase());
  return storeRun(fresh, key, type, lines);
}

bool DoDataBase::recoverLocked() {
  const QString path = getDataBase();
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return false;
  const QString aside = setAside(path, now());
  if (aside.isEmpty()) return false;
  unreadableKeptAs_ = aside;
  setAsideNotice_ = aside;
  return true;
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
  QMap<QString, QVector<HistoryLine>> out;
  {
    Db db(getDataBase());
    if (db) {
      QStringList keys;
      db.run("SELECT Time FROM TimeBase ORDER BY Time DESC", {}, [&](sqlite3_stmt* st) { keys << column(st, 0); });
      for (const QString& key : keys) out.insert(key, linesOf(db, key));
    }
    if (!db.damaged()) return out;
  }
  // What could be read of a damaged file is not shown as the history: the file is kept aside whole.
  out.clear();
  if (recoverLocked()) Db fresh(getDataBase());
  return out;
}

QVector<std::pair<QString, QVector<HistoryLine>>> DoDataBase::getAllDataWithKey(const QString& type) {
  QMutexLocker l(&lock_);
  QVector<std::pair<QString, QVector<HistoryLine>>> out;
  {
    Db db(getDataBase());
    if (!db) return out;
    QStringList keys;
    db.run("SELECT Time FROM TimeBase WHERE Type = ? ORDER BY Time DESC", {type},
           [&](sqlite3_stmt* st) { keys << column(st, 0); });
    for (const QString& key : keys) out.append({key, linesOf(db, key)});
    if (!db.damaged()) return out;
  }
  out.clear();
  if (recoverLocked()) Db fresh(getDataBase());
  return out;
}

bool DoDataBase::deleteDataWithKey(const QString& key) {
  QMutexLocker l(&lock_);
  Db db(getDataBase());
  if (!db || !db.exec("BEGIN IMMEDIATE")) return false;
  const bool ok = db.run("DELETE FROM TimeBase WHERE Time = ?", {key}) &&
                  db.run("DELETE FROM BaseTable WHERE Time = ?", {key});
  if (!ok) {
    db.exec("ROLLBACK");
    return false;
  }
  return db.exec("COMMIT");
}

void DoDataBase::TestDataBase() {
  qInfo("Shredding runs: %lld", static_cast<long long>(getAllDataWithKey(QStringLiteral("WipeFile")).size()));
  writePlistForHistoryWithArr({{QStringLiteral("/test"), QStringLiteral("Cancel")}});
}
