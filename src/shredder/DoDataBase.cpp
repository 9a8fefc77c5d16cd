#include "DoDataBase.h"

#include "PublicUtilities.h"
#include "ResourcePaths.h"

#include <QFile>
#include <sqlite3.h>

namespace {

const char kTimeFormat[] = "yyyy-MM-dd HH-mm-ss";

// An open database for one operation; no handle outlives the call.
class Db {
 public:
  explicit Db(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      qWarning("History database %s cannot be opened: %s", qPrintable(path), db_ ? sqlite3_errmsg(db_) : "");
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    sqlite3_busy_timeout(db_, 5000);
    // A missing or empty file gets its tables; an existing file keeps its own.
    exec("CREATE TABLE IF NOT EXISTS TimeBase (Time TEXT, Type TEXT);"
         "CREATE TABLE IF NOT EXISTS BaseTable (Itmes TEXT, ErasureAlgorithm TEXT, Result TEXT, Time TEXT);");
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  explicit operator bool() const { return db_ != nullptr; }

  bool exec(const char* sql) {
    char* err = nullptr;
    const bool ok = sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok) qWarning("History database: %s", err ? err : "error");
    sqlite3_free(err);
    return ok;
  }

  // Runs one statement with text parameters; rows (if any) go to onRow.
  bool run(const char* sql, const QStringList& params, const std::function<void(sqlite3_stmt*)>& onRow = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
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
    if (rc != SQLITE_DONE) qWarning("History database: %s", sqlite3_errmsg(db_));
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3* db_ = nullptr;
};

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
void DoDataBase::setPathForTesting(const QString& path) { pathOverride_ = path; }
QDateTime DoDataBase::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

bool DoDataBase::writeRun(const QString& type, const QVector<HistoryLine>& lines) {
  QMutexLocker l(&lock_);
  const QString key = timeKey(now());
  Db db(getDataBase());
  if (!db) return false;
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
  Db db(getDataBase());
  if (!db) return out;
  QStringList keys;
  db.run("SELECT Time FROM TimeBase ORDER BY Time DESC", {}, [&](sqlite3_stmt* st) { keys << column(st, 0); });
  for (const QString& key : keys) out.insert(key, linesOf(db, key));
  return out;
}

QVector<std::pair<QString, QVector<HistoryLine>>> DoDataBase::getAllDataWithKey(const QString& type) {
  QMutexLocker l(&lock_);
  QVector<std::pair<QString, QVector<HistoryLine>>> out;
  Db db(getDataBase());
  if (!db) return out;
  QStringList keys;
  db.run("SELECT Time FROM TimeBase WHERE Type = ? ORDER BY Time DESC", {type},
         [&](sqlite3_stmt* st) { keys << column(st, 0); });
  for (const QString& key : keys) out.append({key, linesOf(db, key)});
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
