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
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Sets or clears the immutable flag (root ignores permissions, not this); undone on every path.
class Immutable {
 public:
  explicit Immutable(const QString& path) : path_(path) { ok_ = set(true); }
  ~Immutable() {
    if (ok_) set(false);
  }
  bool ok() const { return ok_; }

 private:
  bool set(bool on) {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  QString path_;
  bool ok_ = false;
};

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

// A damaged history that cannot be moved aside (its folder refuses) is said, never shown as an
// empty history, and is left as it was.
TEST_F(History, ADamagedHistoryThatCannotBeSetAsideIsSaid) {
  const QByteArray garbage(4096, '\x01');
  QFile::remove(path());
  {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  Immutable folder(dir.path());
  ASSERT_TRUE(folder.ok());
  EXPECT_FALSE(db.getSummary().ok);
  EXPECT_FALSE(db.problem().isEmpty());
  EXPECT_TRUE(db.getAllData().isEmpty());
  EXPECT_FALSE(db.problem().isEmpty());
  EXPECT_TRUE(db.unreadableKeptAs().isEmpty());
  EXPECT_EQ(readAll(path()), garbage);
}

// Another program holding the history is not damage: the history is left where it is, said to be
// in use, and read whole once it is let go.
TEST_F(History, ABusyHistoryIsInUseNotDamaged) {
  ASSERT_TRUE(db.writePlistForHistoryWithArr({{"/a", "Erased"}}));
  tick();
  ASSERT_TRUE(db.writeWipeVolumesOrFree("USB", "Erased", false));
  const QByteArray before = readAll(path());
  // Another process, as another program would: it holds the file until told to end.
  QProcess holder;
  holder.start(QStringLiteral("sqlite3"), {path()});
  ASSERT_TRUE(holder.waitForStarted());
  holder.write("BEGIN EXCLUSIVE; SELECT count(*) FROM TimeBase; SELECT 'held';\n");
  QByteArray said;
  while (!said.contains("held") && holder.waitForReadyRead(30000)) said += holder.readAllStandardOutput();
  ASSERT_TRUE(said.contains("held"));
  tick();
  EXPECT_TRUE(db.getAllData().isEmpty());
  EXPECT_EQ(db.problem(), DoDataBase::busyText());
  EXPECT_FALSE(db.getSummary().ok);
  EXPECT_FALSE(db.writeWipeVolumesOrFree("Later", "Erased", true));
  EXPECT_TRUE(db.wasBusy());
  EXPECT_FALSE(db.deleteDataWithKey(DoDataBase::timeKey(clock)));
  EXPECT_TRUE(db.unreadableKeptAs().isEmpty());
  EXPECT_TRUE(db.takeSetAsideNotice().isEmpty());
  holder.write("COMMIT;\n.quit\n");
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(QDir(dir.path()).entryList({"DataBase.db.unreadable-*"}, QDir::Files), QStringList());
  EXPECT_EQ(readAll(path()), before);
  EXPECT_EQ(db.getAllData().size(), 2);
  EXPECT_TRUE(db.problem().isEmpty());
}

// A history that cannot be written: deleting says so and keeps every run.
TEST_F(History, DeletingFromAReadOnlyHistoryFailsAndKeepsTheRuns) {
  ASSERT_TRUE(db.writePlistForHistoryWithArr({{"/a", "Erased"}}));
  const QString key = DoDataBase::timeKey(clock);
  Immutable frozen(path());
  ASSERT_TRUE(frozen.ok());
  EXPECT_FALSE(db.deleteDataWithKey(key));
  EXPECT_FALSE(db.deleteDataWithKeys({key, "none"}));
  EXPECT_FALSE(db.problem().isEmpty());
  EXPECT_EQ(db.getAllData().size(), 1);
  EXPECT_TRUE(db.unreadableKeptAs().isEmpty());
}

// The history is used only when it is a regular file at its name: a link (even one to nowhere) or a
// FIFO in its place is refused where it stands, never followed, created through or waited on.
TEST_F(History, OnlyARegularFileIsUsedAsTheHistory) {
  const QString elsewhere = dir.path() + "/elsewhere.db";
  const QString real = dir.path() + "/real.db";
  ASSERT_TRUE(QFile::copy(path(), real));
  struct Case {
    const char* what;
    std::function<void()> plant;
    QString untouched;  // a file whose bytes must not change, or that must not appear
  } cases[] = {
      {"link to nowhere", [&] { QFile::link(elsewhere, path()); }, elsewhere},
      {"link to a history", [&] { QFile::link(real, path()); }, real},
      {"FIFO", [&] { ::mkfifo(QFile::encodeName(path()).constData(), 0600); }, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path());
    c.plant();
    const QByteArray before = readAll(c.untouched);
    const bool existed = QFileInfo::exists(c.untouched);
    EXPECT_TRUE(db.getAllData().isEmpty());
    EXPECT_FALSE(db.problem().isEmpty());
    EXPECT_FALSE(db.writeWipeVolumesOrFree("A", "Erased", true));
    if (!c.untouched.isEmpty()) {
      EXPECT_EQ(QFileInfo::exists(c.untouched), existed);
      EXPECT_EQ(readAll(c.untouched), before);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    EXPECT_TRUE(db.unreadableKeptAs().isEmpty());
  }
  QFile::remove(path());
}

// Opening the history reads its runs in one pass, lines read when asked for.
TEST_F(History, SummaryAndLinesOfOneRun) {
  ASSERT_TRUE(db.writePlistForHistoryWithArr({{"/a", "Erased"}, {"/b", "Failed"}}));
  tick();
  ASSERT_TRUE(db.writeWipeVolumesOrFree("USB", "Done", false));
  const DoDataBase::Summary s = db.getSummary();
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.keys, (QStringList{DoDataBase::timeKey(clock), DoDataBase::timeKey(clock.addSecs(-1))}));
  EXPECT_TRUE(s.results.contains("Failed") && s.results.contains("Done"));
  const auto lines = db.getLines(DoDataBase::timeKey(clock.addSecs(-1)));
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 3);
  EXPECT_EQ(lines->value(2).items, "/b");
  EXPECT_EQ(db.getAllData().value(s.keys.value(1)), *lines);
}

namespace {
constexpr uid_t kNobody = 65534;
}

// The page is written with the user's rights and never through a link: a link at the name, on the
// way, or a folder that is a link fails with a reason and writes nothing anywhere.
TEST(Export, NeverThroughALinkAndOnlyWhereTheUserMayWrite) {
  QTemporaryDir top;
  const QString home = top.path() + "/home";
  const QString rootOnly = top.path() + "/rootonly";
  QDir().mkpath(home + "/real");
  QDir().mkpath(rootOnly);
  ::chmod(QFile::encodeName(top.path()).constData(), 0755);
  ::chmod(QFile::encodeName(rootOnly).constData(), 0700);
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(QFile::encodeName(home + "/real").constData(), kNobody, kNobody), 0);
  const QString secret = rootOnly + "/secret";
  {
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("root's own");
  }
  const SafeFs::UserRights user = SafeFs::UserRights::of(kNobody);
  const SafeFs::UserRights root{};
  struct Case {
    const char* what;
    QString path;
    SafeFs::UserRights who;
    HistoryExport::Target::State state;
  } cases[] = {
      {"link at the name to a new file", home + "/new.html", root, HistoryExport::Target::Refused},
      {"link at the name to an existing file", home + "/old.html", root, HistoryExport::Target::Refused},
      {"folder link on the way", home + "/Desktop/page.html", root, HistoryExport::Target::Refused},
      {"root-only folder, as the user", rootOnly + "/page.html", user, HistoryExport::Target::Refused},
      {"the user's own folder", home + "/real/page.html", user, HistoryExport::Target::Free},
  };
  ASSERT_TRUE(QFile::link(rootOnly + "/created", home + "/new.html"));
  ASSERT_TRUE(QFile::link(secret, home + "/old.html"));
  ASSERT_TRUE(QFile::link(rootOnly, home + "/Desktop"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HistoryExport::Target t = HistoryExport::inspect(c.path, c.who);
    EXPECT_EQ(t.state, c.state);
    const bool fine = c.state != HistoryExport::Target::Refused;
    // Written once; then an existing page is left alone unless replacing was agreed to.
    for (const auto& [replace, expected] : {std::pair{false, fine}, std::pair{false, false}, std::pair{true, fine}}) {
      const HistoryExport::Written w = HistoryExport::writeAs(c.path, "<page/>", c.who, replace);
      EXPECT_EQ(w.ok, expected) << w.reason.toStdString();
      if (!w.ok) {
        EXPECT_FALSE(w.reason.isEmpty());
      }
    }
    EXPECT_EQ(readAll(secret), "root's own");
    EXPECT_EQ(QDir(rootOnly).entryList(QDir::Files | QDir::Hidden), QStringList{"secret"});
  }
  // The user's page is the user's own file, and no temporary file is left beside it.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(home + "/real/page.html").constData(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(QDir(home + "/real").entryList(QDir::Files | QDir::Hidden), QStringList{"page.html"});
  EXPECT_EQ(readAll(home + "/real/page.html"), "<page/>");
}
