#include "DoDataBase.h"
#include "HistoryExport.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVELLE_BUILD_DIR "/defaults/DataBase.db"), path()));
    QFile(path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db.setPathForTesting(path());
    db.setClockForTesting([this] { return clock; });
    UserDefaults::setEraserTimes(7);
  }
  QString path() const { return dir.path() + "/DataBase.db"; }
  int rows(const char* table) const {
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path()).constData(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, QByteArray("SELECT count(*) FROM ").append(table).constData(), -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(h);
    return n;
  }
  void tick(int seconds = 1) { clock = clock.addSecs(seconds); }

  QTemporaryDir dir;
  DoDataBase db;
  QDateTime clock{QDate(2026, 3, 14), QTime(9, 26, 53)};
};

const HistoryLine kCaption{"Items", "Erasure Standard", "Result"};

}  // namespace

TEST_F(History, ShreddingRunStoresCaptionThenItems) {
  const QString odd = "/tmp/it's \"odd\"; DROP TABLE BaseTable; --";
  ASSERT_TRUE(db.writePlistForHistoryWithArr({{"/a", "Erased"}, {odd, "Failed"}, {"/c", "Erased"}}));
  EXPECT_EQ(rows("TimeBase"), 1);
  EXPECT_EQ(rows("BaseTable"), 4);
  const auto all = db.getAllData();
  ASSERT_EQ(all.size(), 1);
  const QString key = "2026-03-14 09-26-53";
  ASSERT_TRUE(all.contains(key));
  const QVector<HistoryLine> expected{kCaption,
                                      {"/a", "DoD 5220.22-M ECE", "Erased"},
                                      {odd, "DoD 5220.22-M ECE", "Failed"},
                                      {"/c", "DoD 5220.22-M ECE", "Erased"}};
  EXPECT_EQ(all[key], expected);
  EXPECT_TRUE(db.writePlistForHistoryWithArr({}));  // an empty run writes nothing
  EXPECT_EQ(rows("TimeBase"), 1);
}

TEST_F(History, WipeRunsAndTypes) {
  EXPECT_TRUE(db.getAllData().isEmpty());
  ASSERT_TRUE(db.writeWipeVolumesOrFree("Backup", "Erased", true));
  tick();
  ASSERT_TRUE(db.writeWipeVolumesOrFree("USB", "Failed", false));
  tick();
  ASSERT_TRUE(db.writePlistForHistoryWithArr({{"/x", "Erased"}}));
  EXPECT_EQ(rows("TimeBase"), 3);
  EXPECT_EQ(rows("BaseTable"), 6);
  const auto wipes = db.getAllDataWithKey("WipeVolume");
  ASSERT_EQ(wipes.size(), 2);
  EXPECT_EQ(wipes[0].second.value(1), (HistoryLine{"Erase Hard Drive:USB", "DoD 5220.22-M ECE", "Failed"}));
  EXPECT_EQ(wipes[1].second.value(1), (HistoryLine{"Erase Free Space:Backup", "DoD 5220.22-M ECE", "Erased"}));
  EXPECT_EQ(db.getAllData().size(), 3);
}

TEST_F(History, DeleteRemovesOneRunFromBothTables) {
  db.writeWipeVolumesOrFree("A", "Erased", true);
  tick();
  db.writeWipeVolumesOrFree("B", "Erased", true);
  ASSERT_TRUE(db.deleteDataWithKey("2026-03-14 09-26-53"));
  EXPECT_EQ(rows("TimeBase"), 1);
  EXPECT_EQ(rows("BaseTable"), 2);
  EXPECT_TRUE(db.deleteDataWithKey("1999-01-01 00-00-00"));
  EXPECT_EQ(rows("TimeBase"), 1);
  EXPECT_EQ(db.getAllData().firstKey(), "2026-03-14 09-26-54");
}

TEST_F(History, RunsInOneSecondShareTheirKey) {
  db.writeWipeVolumesOrFree("A", "Erased", true);
  db.writeWipeVolumesOrFree("B", "Erased", true);
  const auto all = db.getAllData();
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all.first().size(), 4);  // two caption lines, two items
  EXPECT_EQ(all.first()[2], kCaption);
}

TEST_F(History, TimeKeyUsesTheCalendarYear) {
  // 30 December 2024 already belongs to week 1 of 2025.
  EXPECT_EQ(DoDataBase::timeKey(QDateTime(QDate(2024, 12, 30), QTime(23, 5, 7))), "2024-12-30 23-05-07");
}

TEST_F(History, MissingEmptyAndNullDatabasesStillWork) {
  QFile::remove(path());
  ASSERT_TRUE(db.writeWipeVolumesOrFree("A", "Erased", true));
  EXPECT_EQ(db.getAllData().size(), 1);

  QFile::remove(path());
  QFile(path()).open(QIODevice::WriteOnly);  // zero bytes
  ASSERT_TRUE(db.writeWipeVolumesOrFree("A", "Erased", true));

  sqlite3* h = nullptr;
  sqlite3_open(QFile::encodeName(path()).constData(), &h);
  sqlite3_exec(h, "INSERT INTO TimeBase VALUES ('2000-01-01 00-00-00', NULL);"
                  "INSERT INTO BaseTable VALUES (NULL, NULL, NULL, '2000-01-01 00-00-00');",
               nullptr, nullptr, nullptr);
  sqlite3_close(h);
  const auto all = db.getAllData();
  ASSERT_TRUE(all.contains("2000-01-01 00-00-00"));
  EXPECT_EQ(all["2000-01-01 00-00-00"], (QVector<HistoryLine>{{"", "", ""}}));
}

// A history that cannot be read is said to be so, kept aside byte for byte, and replaced by a fresh
// one that takes the next runs; a read and a write each meet it first.
TEST_F(History, UnreadableHistoryIsKeptAsideAndAFreshOneStarts) {
  QByteArray trashedPages;
  {
    ASSERT_TRUE(db.writePlistForHistoryWithArr({{"/a", "Erased"}}));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    trashedPages = f.readAll();
    trashedPages.replace(100, trashedPages.size() - 100, QByteArray(trashedPages.size() - 100, '\x5a'));
  }
  // Sound SQLite files that are not a history: every write into them would fail.
  const auto sqliteFile = [&](const char* sql) {
    const QString other = dir.path() + "/other.sqlite";
    QFile::remove(other);
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(other).constData(), &h);
    sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    sqlite3_close(h);
    QFile f(other);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(other);
    return bytes;
  };
  const QVector<std::pair<const char*, QByteArray>> damaged{
      {"not a database", QByteArray(4096, '\x01')},
      {"header intact, pages overwritten", trashedPages},
      {"another program's tables", sqliteFile("CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('mine');")},
      {"our table names, other columns", sqliteFile("CREATE TABLE TimeBase (a INT); CREATE TABLE BaseTable (b INT);")}};
  for (const bool readFirst : {true, false}) {
    for (const auto& [what, bytes] : damaged) {
      SCOPED_TRACE(std::string(what) + (readFirst ? ", read first" : ", written first"));
      DoDataBase fresh;
      fresh.setPathForTesting(path());
      fresh.setClockForTesting([this] { return clock; });
      QFile::remove(path());
      QFile f(path());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
      f.close();
      if (readFirst) {
        EXPECT_TRUE(fresh.getAllData().isEmpty());
      }
      ASSERT_TRUE(fresh.writeWipeVolumesOrFree("After", "Erased", false));
      const QString kept = fresh.unreadableKeptAs();
      ASSERT_FALSE(kept.isEmpty());
      // Told once, to whoever shows it first.
      EXPECT_EQ(fresh.takeSetAsideNotice(), kept);
      EXPECT_TRUE(fresh.takeSetAsideNotice().isEmpty());
      QFile aside(kept);
      ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
      EXPECT_EQ(aside.readAll(), bytes);
      const auto all = fresh.getAllData();
      ASSERT_EQ(all.size(), 1);
      EXPECT_EQ(all.first().value(1).items, "Erase Hard Drive:After");
      EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    tick();
  }
  // Eight damaged files, four in each second, eight names: none was overwritten by another.
  EXPECT_EQ(QDir(dir.path()).entryList({"DataBase.db.unreadable-*"}, QDir::Files).size(), 8);
}

TEST_F(History, AWriteThatCannotBeStoredSaysSo) {
  db.setPathForTesting(dir.path() + "/missing-folder/DataBase.db");
  EXPECT_FALSE(db.writeWipeVolumesOrFree("A", "Erased", true));
  EXPECT_TRUE(db.unreadableKeptAs().isEmpty());
}

// The build makes DataBase.db with mkdb: a rebuild or an update must keep the history it holds, and
// must not take a file it cannot read for an empty one.
TEST_F(History, MakingTheDatabaseNeverReplacesAnExistingFile) {
  const auto mkdb = [](const QString& file) { return QProcess::execute(QStringLiteral(ORVELLE_MKDB), {file}); };
  ASSERT_TRUE(db.writeWipeVolumesOrFree("Kept", "Erased", true));
  EXPECT_EQ(mkdb(path()), 0);
  EXPECT_EQ(rows("BaseTable"), 2);

  const QString other = dir.path() + "/other.db";
  QFile garbage(other);
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a database");
  garbage.close();
  mkdb(other);
  ASSERT_TRUE(garbage.open(QIODevice::ReadOnly));
  EXPECT_EQ(garbage.readAll(), "not a database");

  const QString fresh = dir.path() + "/fresh.db";
  ASSERT_EQ(mkdb(fresh), 0);
  db.setPathForTesting(fresh);
  EXPECT_TRUE(db.getAllData().isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);  // no temporary file left behind
}

TEST(Export, PageMatchesTheGoldenPage) {
  const QVector<HistoryLine> lines{kCaption,
                                   {"/home/alice/report.pdf", "HMG Infosec Standard 5", "Erased"},
                                   {"/home/alice/a <b> & 'c' \"d\".txt", "HMG Infosec Standard 5", "Failed"}};
  const QByteArray page = HistoryExport::page("2026-03-14 09-26-53", lines);
  QFile golden(QStringLiteral(ORVELLE_TEST_DATA "/golden-export.html"));
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  EXPECT_EQ(page, golden.readAll());

  QXmlStreamReader xml(page);
  int cells = 0;
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("td")) ++cells;
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(cells, 9);
}

TEST(Export, NamesAndWrites) {
  EXPECT_EQ(HistoryExport::proposedName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
            "ErasureHistory(2026-01-02 03-04-05)");
  EXPECT_EQ(HistoryExport::pathWithExtension("/tmp/a"), "/tmp/a.html");
  EXPECT_EQ(HistoryExport::pathWithExtension("/tmp/a.html"), "/tmp/a.html");
  EXPECT_EQ(HistoryExport::pathWithExtension("/tmp/a.htm"), "/tmp/a.htm.html");

  QTemporaryDir dir;
  const QString target = dir.path() + "/out.html";
  ASSERT_TRUE(HistoryExport::writeHTML(target, "k", {kCaption}));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), HistoryExport::page("k", {kCaption}));
  EXPECT_FALSE(HistoryExport::writeHTML(dir.path() + "/missing/out.html", "k", {kCaption}));
}
