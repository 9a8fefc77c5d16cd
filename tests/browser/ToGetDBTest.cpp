/*
 * Exercises the shared ToGetDB instance against real SQLite files built by the fixture helpers,
 * for Chrome, Opera, Firefox and Safari schemas. Each test builds a database in a temporary
 * folder, calls a count or delete method, then checks the result with raw SQL queries and byte
 * comparisons of the file and its journal or write-ahead log. The tests pin down the contract: a
 * delete leaves no readable trace and no stray journal; a damaged, linked, foreign or missing file
 * is left untouched; a failure rolls back to a byte-identical file. A lock held by another
 * connection is reported as in use. The tests that use the static before-commit hook reset it
 * before they end.
 */
#include "BrowserFixture.h"
#include "SafeFs.h"
#include "ToGetDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

using namespace BrowserFixture;

namespace {

// Every test goes through the one instance that SharedInstance checks returns the same pointer on
// each call.
ToGetDB* db() { return ToGetDB::returnToGetDB(); }

// Another program's connection that holds the file (as a running browser does).
class Holder {
 public:
  // Opens an existing file read-write without the create flag, then runs sql. Statements such as
  // "begin" leave a transaction, and so a lock, open for as long as the object lives.
  Holder(const QString& path, const char* sql) {
    sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    char* err = nullptr;
    // Only the outcome is kept; the error text is freed at once, and freeing a null message does
    // nothing.
    ok_ = sqlite3_exec(db_, sql, nullptr, nullptr, &err) == SQLITE_OK;
    sqlite3_free(err);
  }
  ~Holder() {
    // Ends any transaction the constructor left open before closing, so the lock is released when
    // the object goes out of scope.
    sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  bool ok() const { return ok_; }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

}  // namespace

TEST(ToGetDB, SharedInstance) { EXPECT_EQ(ToGetDB::returnToGetDB(), ToGetDB::returnToGetDB()); }

TEST(ToGetDB, ChromeHistoryCountsAndDeletes) {
  QTemporaryDir dir;
  const QString h = dir.path() + "/History";
  // The fixture is expected to give 120 history rows and 3 downloads, with marker text in
  // addresses, titles and search terms.
  chromeHistory(h, 120, 3);
  EXPECT_EQ(db()->getGoogleHistoryItems(h), 120);
  EXPECT_EQ(db()->getGoogleDownloadItems(h), 3);
  // Opera uses the same History schema, so its count on the Chrome file matches Chrome's.
  EXPECT_EQ(db()->getOperaHistoryItems(h), 120);
  EXPECT_EQ(db()->getOperaPasswordItems(h), 0) << "passwords are in Login Data, never in History";
  // Confirms the marker is on disk first, so its absence after the delete proves the bytes were
  // overwritten and not merely missing from the fixture.
  ASSERT_TRUE(readAll(h).contains("secret.example"));
  EXPECT_TRUE(db()->toDeleteHistoryWith(h));
  EXPECT_EQ(db()->getGoogleHistoryItems(h), 0);
  // No table of the file keeps a visited address, a title or a search typed on the way.
  for (const char* table : {"visits", "segments", "segment_usage", "visit_source", "visited_links",
                            "keyword_search_terms", "content_annotations", "context_annotations",
                            "clusters_and_visits"})
    EXPECT_EQ(queryInt(h, (QByteArray("select count(*) from ") + table).constData()), 0) << table;
  // Raw bytes are searched, so freed pages and leftover cell content must not keep the deleted
  // text either.
  EXPECT_FALSE(readAll(h).contains("secret.example"));
  EXPECT_FALSE(readAll(h).contains("Private page"));
  EXPECT_FALSE(readAll(h).contains("secret term"));
  // Deleting history must not touch the downloads table; it is removed by its own call below.
  EXPECT_EQ(db()->getGoogleDownloadItems(h), 3) << "downloads are an item of their own";
  EXPECT_TRUE(db()->toDeleteDownloadWith(h));
  EXPECT_EQ(queryInt(h, "select count(*) from downloads"), 0);
  EXPECT_EQ(queryInt(h, "select count(*) from downloads_url_chains"), 0);
  // The integrity check returns a single row reading 'ok' on a sound file, so a count of 1 means
  // the deletes left the file consistent.
  EXPECT_EQ(queryInt(h, "select count(*) from pragma_integrity_check where integrity_check = 'ok'"), 1);
}

TEST(ToGetDB, EveryOperationOnItsBrowsersTable) {
  QTemporaryDir dir;
  const QString history = dir.path() + "/History", login = dir.path() + "/Login Data",
                cookies = dir.path() + "/Cookies", places = dir.path() + "/places.sqlite",
                safari = dir.path() + "/History.db";
  chromeHistory(history, 4, 2);
  makeDatabase(login, "chrome-login-data.sql");
  // The ?1 parameter makes each inserted row distinct, here three logins with different origin
  // URLs.
  insertRows(login,
             "insert into logins(origin_url, signon_realm, date_created, blacklisted_by_user, scheme) "
             "values ('https://a.example/' || ?1, 'https://a.example/', 1, 0, 0)",
             3);
  makeDatabase(cookies, "chrome-cookies.sql");
  insertRows(cookies,
             "insert into cookies values (?1, '.a.example', '', 'n' || ?1, '', x'00', '/', 0, 1, 1, 0, 1, 1, 1, 0, 2, "
             "443, 0, 0, 0)",
             6);
  makeDatabase(places, "firefox-places.sql");
  // Nine places: seven get a visit below and two get an annotation, which the Firefox download
  // count treats as a download.
  insertRows(places, "insert into moz_places(id, url, foreign_count) values (?1, 'https://p.example/' || ?1, 0)", 9);
  insertRows(places, "insert into moz_historyvisits(place_id, visit_date) values (?1, 1)", 7);
  insertRows(places, "insert into moz_annos(place_id, content) values (7 + ?1, 'x')", 2);
  const QString forms = dir.path() + "/formhistory.sqlite";
  makeDatabase(forms, "firefox-formhistory.sql");
  insertRows(forms, "insert into moz_formhistory(fieldname, value) values ('f', 'v' || ?1)", 4);
  makeDatabase(safari, "safari-history.sql");
  insertRows(safari,
             "insert into history_items(url, visit_count, daily_visit_counts, should_recompute_derived_visit_counts,"
             " visit_count_score) values ('https://s.example/' || ?1, 1, x'00', 0, 0)",
             2);
  // The modulo spreads the 8 visits over the two history items, 4 each, so the Safari count is of
  // visits, not of items.
  insertRows(safari, "insert into history_visits(history_item, visit_time) values (1 + ?1 % 2, 1.0)", 8);

  // One row of the table below: a count method and a delete method of the same item, with the
  // count expected before the delete.
  struct Case {
    const char* name;
    QString path;
    // Count methods take an optional Trouble out-parameter; the loop passes null.
    int (ToGetDB::*count)(const QString&, ToGetDB::Trouble*) const;
    int before;
    // Delete methods return an Outcome, which the loop tests as a boolean.
    ToGetDB::Outcome (ToGetDB::*remove)(const QString&) const;
  };
  // Order matters, because several cases share a file. Opera passwords runs first on Login Data,
  // so Chrome passwords then finds 0. Firefox downloads runs before Firefox places, which then
  // finds 7 of the 9 places.
  const Case cases[] = {
      {"opera passwords", login, &ToGetDB::getOperaPasswordItems, 3, &ToGetDB::operaDeletePasswordWith},
      {"chrome passwords", login, &ToGetDB::getGooglePasswordItems, 0, &ToGetDB::toDeletePasswordWith},
      {"chrome cookies", cookies, &ToGetDB::getGoogleCookiesItems, 6, &ToGetDB::toDeleteGoogleCookiesWith},
      {"opera downloads", history, &ToGetDB::getOperaDownloadItems, 2, &ToGetDB::operaDeleteDownloadWith},
      {"opera history", history, &ToGetDB::getOperaHistoryItems, 4, &ToGetDB::operaDeleteHistoryWith},
      {"firefox downloads", places, &ToGetDB::getFirefoxDownloadItmes, 2, &ToGetDB::firefoxDeleteDownloadWith},
      // The two places only the downloads kept went with them.
      {"firefox places", places, &ToGetDB::getFirefoxHistoryItems, 7, &ToGetDB::firefoxDeleteHistoryWith},
      {"firefox form values", forms, &ToGetDB::getFirefoxFormValueItems, 4, &ToGetDB::firefoxDeleteFormValuesWith},
      {"safari visits", safari, &ToGetDB::getSafariBrowsingHistoryItems, 8, &ToGetDB::safariDeleteHistoryWith},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls through member-function pointers. Each case must count `before`, delete successfully,
    // then count 0.
    EXPECT_EQ((db()->*c.count)(c.path, nullptr), c.before);
    EXPECT_TRUE((db()->*c.remove)(c.path));
    EXPECT_EQ((db()->*c.count)(c.path, nullptr), 0);
  }
  // Checked after the loop: the Opera history delete also cleared the visits of the same History
  // file.
  EXPECT_EQ(queryInt(history, "select count(*) from visits"), 0) << "Opera's history also empties visits";
  EXPECT_EQ(queryInt(safari, "select count(*) from history_items"), 0);
}

// Neither the file nor its Default folder exists. Counting returns 0, deleting fails, and the
// folder must stay empty: no database, journal or subfolder may be created.
TEST(ToGetDB, MissingFileIsNeverCreated) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/Default/History";
  EXPECT_EQ(db()->getGoogleHistoryItems(path), 0);
  EXPECT_FALSE(db()->toDeleteHistoryWith(path));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ToGetDB, MissingTableHoldsNothingToDelete) {
  QTemporaryDir dir;
  const QString h = dir.path() + "/History";
  chromeHistory(h, 2, 4);
  // The download delete must succeed even when one of the tables it clears is absent.
  exec(h, "drop table downloads_url_chains");
  EXPECT_TRUE(db()->toDeleteDownloadWith(h));
  EXPECT_EQ(queryInt(h, "select count(*) from downloads"), 0);
  // A file of another schema: nothing to count, nothing deleted.
  EXPECT_EQ(db()->getFirefoxHistoryItems(h), 0);
  // Run on a Chrome file, the Firefox delete finds none of its tables. It reports success and
  // leaves the 2 Chrome urls rows in place.
  EXPECT_TRUE(db()->firefoxDeleteHistoryWith(h));
  EXPECT_EQ(queryInt(h, "select count(*) from urls"), 2);
}

TEST(ToGetDB, AFailingStatementUndoesTheWholeDelete) {
  QTemporaryDir dir;
  const QString h = dir.path() + "/History";
  chromeHistory(h, 5, 0);
  // The trigger aborts any delete on visits. Opera's history delete touches urls and visits in one
  // transaction, so the abort must undo both.
  exec(h, "create trigger keep before delete on visits begin select raise(abort, 'kept'); end");
  EXPECT_FALSE(db()->operaDeleteHistoryWith(h));
  EXPECT_EQ(queryInt(h, "select count(*) from urls"), 5) << "the first statement's deletion is rolled back";
  EXPECT_EQ(queryInt(h, "select count(*) from visits"), 5);
}

// What a delete leaves is counted before it is committed, and a row that stayed (here kept by a
// trigger, as a browser's own schema could) makes the delete a failure that changes nothing: the
// other tables' rows come back, and the file is byte for byte what it was.
TEST(ToGetDB, RowsThatStayMakeTheDeleteFailAndChangeNothing) {
  QTemporaryDir dir;
  const QString history = dir.path() + "/History";
  chromeHistory(history, 5, 0);
  // raise(ignore) silently skips the deletion of row 1 while the statement still succeeds. Only a
  // count of what remains before commit can notice it, which is why one row is reported as stayed.
  exec(history, "create trigger keep before delete on urls when old.id = 1 begin select raise(ignore); end");
  const QByteArray before = readAll(history);
  const ToGetDB::Outcome chrome = db()->toDeleteHistoryWith(history);
  EXPECT_FALSE(chrome);
  EXPECT_EQ(chrome.trouble.why, history + ": 1 rows stayed");
  EXPECT_FALSE(chrome.trouble.inUse);
  EXPECT_TRUE(readAll(history) == before) << "a failed item leaves its file as it was";
  // After the rollback, no rollback journal may be left beside the file.
  EXPECT_FALSE(QFile::exists(history + "-journal"));
  EXPECT_EQ(queryInt(history, "select count(*) from visits"), 5);

  // Firefox's bookmarked place stays, but must forget that it was visited.
  const QString profile = dir.path() + "/firefox/p.default-release";
  firefoxFiles(dir.path() + "/firefox", profile, dir.path() + "/cache");
  const QString places = profile + "/places.sqlite";
  // Whenever visit_count is updated, the trigger sets it back to 1. A history delete that clears a
  // kept place's visit count is then expected to find one row still showing a visit, and to roll
  // everything back.
  exec(places, "create trigger remember after update of visit_count on moz_places begin "
               "update moz_places set visit_count = 1 where id = new.id; end");
  const QByteArray placesBefore = readAll(places);
  const int visits = queryInt(places, "select count(*) from moz_historyvisits");
  ASSERT_GT(visits, 0);
  const ToGetDB::Outcome firefox = db()->firefoxDeleteHistoryWith(places);
  EXPECT_FALSE(firefox);
  EXPECT_EQ(firefox.trouble.why, places + ": 1 rows stayed");
  EXPECT_TRUE(readAll(places) == placesBefore);
  EXPECT_EQ(queryInt(places, "select count(*) from moz_historyvisits"), visits);
}

// A file that fails its own check is not written to at all: a delete would rewrite its damaged
// pages (places.sqlite keeps the bookmarks beside the history).
TEST(ToGetDB, ADamagedDatabaseIsLeftAsItIs) {
  QTemporaryDir dir;
  const QString cookies = dir.path() + "/Cookies";
  makeDatabase(cookies, "chrome-cookies.sql");
  insertRows(cookies,
             "insert into cookies values (?1, '.damaged.example', '', 'cookie-of-a-damaged-file-' || ?1, '', x'00', "
             "'/', 0, 1, 1, 0, 1, 1, 1, 0, 2, 443, 0, 0, 0)",
             400);
  // The file must reach past its second page so that the overwritten bytes land inside the
  // database.
  ASSERT_GT(readAll(cookies).size(), 8192);
  // The header of the second page overwritten, as a torn write leaves it.
  QByteArray bytes = readAll(cookies);
  // Overwrites bytes 3 to 7 of the page that starts at offset 4096, as the comment above
  // describes.
  for (int i = 4096 + 3; i < 4096 + 8; ++i) bytes[i] = char(0xA5);
  writeFile(cookies, bytes);
  // Makes sure SQLite's own quick check now reports damage before ToGetDB is called.
  ASSERT_NE(queryInt(cookies, "select count(*) from pragma_quick_check where quick_check = 'ok'"), 1);

  // A damaged file is expected to be refused without a write: same bytes afterwards, no journal,
  // and not reported as in use.
  const ToGetDB::Outcome out = db()->toDeleteGoogleCookiesWith(cookies);
  EXPECT_FALSE(out);
  EXPECT_EQ(out.trouble.why, cookies + ": the database is damaged: left alone");
  EXPECT_FALSE(out.trouble.inUse);
  EXPECT_TRUE(readAll(cookies) == bytes);
  EXPECT_FALSE(QFile::exists(cookies + "-journal"));
}

TEST(ToGetDB, ABrowsersLockIsReportedAndRespected) {
  QTemporaryDir dir;
  const QString h = dir.path() + "/History";
  chromeHistory(h, 6, 1);
  {
    // A running Chrome keeps its databases in exclusive locking mode.
    Holder browser(h, "pragma locking_mode = exclusive; begin exclusive; select count(*) from urls");
    ASSERT_TRUE(browser.ok());
    EXPECT_FALSE(db()->toDeleteHistoryWith(h));
    std::unique_ptr<ToGetDB::ExclusiveHold> hold;
    // Busy must leave the out-pointer empty, so no hold exists while another program owns the
    // file.
    EXPECT_EQ(ToGetDB::holdExclusively(h, &hold), ToGetDB::HoldResult::Busy);
    EXPECT_FALSE(hold);
  }
  // The lock was respected: all 6 rows survive, and once the holder closes the same file can be
  // held.
  EXPECT_EQ(queryInt(h, "select count(*) from urls"), 6);
  std::unique_ptr<ToGetDB::ExclusiveHold> hold;
  EXPECT_EQ(ToGetDB::holdExclusively(h, &hold), ToGetDB::HoldResult::Held);
}

TEST(ToGetDB, WriteAheadReaderCountsAsInUse) {
  QTemporaryDir dir;
  const QString places = dir.path() + "/places.sqlite";
  makeDatabase(places, "firefox-places.sql");
  // An open read transaction alone makes the file busy; holdExclusively must not treat a reader as
  // absent.
  Holder reader(places, "begin; select count(*) from moz_places");
  ASSERT_TRUE(reader.ok());
  std::unique_ptr<ToGetDB::ExclusiveHold> hold;
  EXPECT_EQ(ToGetDB::holdExclusively(places, &hold), ToGetDB::HoldResult::Busy);
}

TEST(ToGetDB, DeletedRowsLeaveNoTraceInTheFiles) {
  QTemporaryDir dir;
  const QString h = dir.path() + "/History";
  chromeHistory(h, 50, 0);
  ASSERT_TRUE(readAll(h).contains("secret.example"));
  ASSERT_TRUE(db()->toDeleteHistoryWith(h));
  // Checks for the path prefix of the deleted rows' addresses.
  EXPECT_FALSE(readAll(h).contains("secret.example/page-"));

  // Write-ahead mode: the log is folded in and emptied too.
  const QString places = dir.path() + "/places.sqlite";
  makeDatabase(places, "firefox-places.sql");
  insertRows(places, "insert into moz_annos(place_id, content) values (?1, 'file:///home/alice/Downloads/tax-return')",
             3);
  // The select finishes but the connection stays open. SQLite removes the -wal file when its last
  // connection closes, so this keeps the log on disk for the check below.
  Holder reader(places, "select count(*) from moz_places");  // keeps the log in use after our call
  ASSERT_TRUE(db()->firefoxDeleteDownloadWith(places));
  EXPECT_FALSE(readAll(places).contains("tax-return"));
  EXPECT_FALSE(readAll(places + "-wal").contains("tax-return"));
}

TEST(ToGetDB, LinksAndForeignFilesAreRefused) {
  QTemporaryDir dir;
  const QString target = dir.path() + "/elsewhere/History";
  chromeHistory(target, 3, 0);
  const QString link = dir.path() + "/History";
  ASSERT_TRUE(QFile::link(target, link));
  EXPECT_EQ(db()->getGoogleHistoryItems(link), 0);
  EXPECT_FALSE(db()->toDeleteHistoryWith(link));
  // A link among the folders leading to the file as well.
  ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", dir.path() + "/Default"));
  EXPECT_FALSE(db()->toDeleteHistoryWith(dir.path() + "/Default/History"));
  // A second hard link could be someone else's file.
  const QString hard = dir.path() + "/Hard";
  ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()), 0);
  EXPECT_FALSE(db()->toDeleteHistoryWith(hard));
  EXPECT_EQ(queryInt(target, "select count(*) from urls"), 3);

  const QString text = writeFile(dir.path() + "/notes", "not a database at all, but long enough to be read");
  EXPECT_EQ(db()->getGoogleHistoryItems(text), 0);
  EXPECT_FALSE(db()->toDeleteHistoryWith(text));
  EXPECT_EQ(readAll(text), QByteArray("not a database at all, but long enough to be read"));
}

TEST(ToGetDB, JournalsStayTheUsersWhenRunAsRoot) {
  // Changing file owners needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir dir;
  const QString folder = dir.path() + "/profile";
  const QString places = folder + "/places.sqlite";
  makeDatabase(places, "firefox-places.sql");
  insertRows(places, "insert into moz_historyvisits(place_id) values (?1)", 3);
  const uid_t user = 4242;
  // The folder and database belong to the arbitrary user 4242 before the clean runs as root.
  for (const QString& p : {folder, places}) ASSERT_EQ(::chown(QFile::encodeName(p).constData(), user, user), 0);
  // The open connection keeps -wal and -shm on disk; every file left in the folder, these
  // included, must still belong to that user.
  Holder reader(places, "select 1");  // keeps -wal and -shm after our call
  ASSERT_TRUE(db()->firefoxDeleteHistoryWith(places));
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/" + name).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, user) << name.toStdString();
  }
}

namespace {

// A Chrome History in a folder of its own, both the user nobody's; a row's address carries marker.
struct UsersHistory {
  QTemporaryDir dir;
  QString folder;
  QString history;
  // The folder is a Default subfolder, so permissions can be changed on it without touching the
  // temporary root.
  explicit UsersHistory(int rows = 20) : folder(dir.path() + "/Default"), history(folder + "/History") {
    chromeHistory(history, rows, 1);
    exec(history, "insert into urls(url, title, visit_count, typed_count, last_visit_time, hidden) values "
                  "('https://marker.example/wal-secret-row', 'wal-secret-title', 1, 0, 13300000000000000, 0)");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    for (const QString& p : {folder, history}) EXPECT_EQ(::chown(QFile::encodeName(p).constData(), kNobody, kNobody), 0);
  }
  // Gives back the write permission that readOnly may have removed.
  ~UsersHistory() { ::chmod(QFile::encodeName(folder).constData(), 0755); }
  // With 0555 a non-root user can read the History file but can create no journal beside it.
  void readOnly() const { ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0); }
  ToGetDB::Outcome cleanAsNobody() const {
    ToGetDB::Outcome out;
    // Runs the delete with the nobody user's rights, so folder permissions apply; the runAs call
    // itself must succeed.
    EXPECT_TRUE(SafeFs::runAs(SafeFs::UserRights::of(kNobody), [&] { out = db()->toDeleteHistoryWith(history); }));
    return out;
  }
};

}  // namespace

// A folder the journal cannot be made in: nothing is written, the file stays byte for byte, and no
// journal is left beside it.
TEST(ToGetDB, AFolderThatCannotTakeTheJournalLeavesTheFileAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  UsersHistory h;
  const QByteArray before = readAll(h.history);
  h.readOnly();
  const ToGetDB::Outcome out = h.cleanAsNobody();
  EXPECT_FALSE(out);
  EXPECT_TRUE(out.trouble.why.contains("journal")) << out.trouble.why.toStdString();
  EXPECT_TRUE(readAll(h.history) == before);
  // The listing includes hidden entries, so a leftover journal or log of any name would fail the
  // comparison.
  EXPECT_EQ(QDir(h.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"History"});
}

// The folder turns read-only in the middle of the clean: the commit writes the file, then cannot
// remove its journal, and fails. The file is brought back and checked before the item fails.
TEST(ToGetDB, ACommitThatFailsIsUndoneAndCheckedBeforeTheItemFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  UsersHistory h;
  const QByteArray before = readAll(h.history);
  // The hook runs just before the commit. Making the folder read-only there lets the file be
  // written while the journal can no longer be removed.
  ToGetDB::setBeforeCommitForTesting([&](const QString&) { h.readOnly(); });
  const ToGetDB::Outcome out = h.cleanAsNobody();
  // The hook is static and would otherwise fire in every later test.
  ToGetDB::setBeforeCommitForTesting({});
  EXPECT_FALSE(out);
  // The message must end by stating that the file was restored; the byte comparison below confirms
  // it.
  EXPECT_TRUE(out.trouble.why.endsWith("; the file is as it was")) << out.trouble.why.toStdString();
  EXPECT_TRUE(readAll(h.history) == before);
}

// A reader keeps the write-ahead log from being folded in: the item fails as in use, and the log
// holds no copy of a deleted row (deleted rows are overwritten, not only unlinked).
TEST(ToGetDB, ALogThatCannotBeFoldedInFailsAndHoldsNoDeletedRow) {
  QTemporaryDir dir;
  const QString history = dir.path() + "/History";
  makeDatabase(history, "chrome-history.sql");
  exec(history, "insert into urls(url, title, visit_count, typed_count, last_visit_time, hidden) values "
                "('https://marker.example/wal-secret-row', 'wal-secret-title', 1, 0, 13300000000000000, 0)");
  // Write-ahead mode, so the commit goes into the -wal file and needs a checkpoint to reach the
  // main file.
  exec(history, "pragma journal_mode = wal");
  std::unique_ptr<Holder> reader;
  ToGetDB::setBeforeCommitForTesting(
      [&](const QString&) { reader = std::make_unique<Holder>(history, "begin; select count(*) from urls"); });
  const ToGetDB::Outcome out = db()->toDeleteHistoryWith(history);
  ToGetDB::setBeforeCommitForTesting({});
  ASSERT_TRUE(reader && reader->ok());
  EXPECT_FALSE(out);
  // The failure must be flagged as in use, and its message must name the log.
  EXPECT_TRUE(out.trouble.inUse) << out.trouble.why.toStdString();
  EXPECT_TRUE(out.trouble.why.contains("log")) << out.trouble.why.toStdString();
  ASSERT_GT(readAll(history + "-wal").size(), 0);
  // The log exists and is non-empty, yet the marker row must not appear in it: deleted content is
  // overwritten even in the log's pages.
  EXPECT_FALSE(readAll(history + "-wal").contains("wal-secret")) << "a deleted row's copy in the log";
  reader.reset();
}

// A file cut short is damaged, whether it is counted or cleaned, and stays as it is.
TEST(ToGetDB, ATruncatedDatabaseIsDamaged) {
  QTemporaryDir dir;
  const QString cookies = dir.path() + "/Cookies";
  makeDatabase(cookies, "chrome-cookies.sql");
  insertRows(cookies,
             "insert into cookies values (?1, '.cut.example', '', 'cookie-of-a-cut-file-' || ?1, '', x'00', "
             "'/', 0, 1, 1, 0, 1, 1, 1, 0, 2, 443, 0, 0, 0)",
             400);
  // Keeps only the first half of the file's bytes.
  const QByteArray bytes = readAll(cookies).left(readAll(cookies).size() / 2);
  writeFile(cookies, bytes);
  const QString damaged = cookies + ": the database is damaged: left alone";
  ToGetDB::Trouble trouble;
  // Counting a damaged file returns 0 and fills the Trouble with the same message that the delete
  // returns.
  EXPECT_EQ(db()->getGoogleCookiesItems(cookies, &trouble), 0);
  EXPECT_EQ(trouble.why, damaged);
  const ToGetDB::Outcome out = db()->toDeleteGoogleCookiesWith(cookies);
  EXPECT_FALSE(out);
  EXPECT_EQ(out.trouble.why, damaged);
  EXPECT_TRUE(readAll(cookies) == bytes);
}

// Counting a database whose log holds what its browser wrote last reads the log and changes
// neither file: a scan folds nothing in.
TEST(ToGetDB, ACountLeavesTheLogAndTheFileAsTheyAre) {
  QTemporaryDir dir;
  const QString history = dir.path() + "/History";
  chromeHistory(history, 5, 0);
  exec(history, "pragma journal_mode = wal");
  {
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open_v2(history.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Stops SQLite from folding the log into the file when this connection closes.
    sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // With the automatic checkpoint off too, the inserted row lives only in the -wal file after
    // close.
    ASSERT_EQ(sqlite3_exec(c,
                           "pragma wal_autocheckpoint = 0; insert into urls(url, title, visit_count, typed_count, "
                           "last_visit_time, hidden) values ('https://late.example/', 'late', 1, 0, 1, 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
  }
  const QByteArray file = readAll(history);
  const QByteArray log = readAll(history + "-wal");
  // Confirms the late row really sits in the log and not in the main file.
  ASSERT_TRUE(log.contains("late.example"));
  // Six rows: the fixture's 5 plus the late one, which can only be read from the log.
  EXPECT_EQ(db()->getGoogleHistoryItems(history), 6);
  EXPECT_TRUE(readAll(history) == file);
  // Both byte arrays must be unchanged, so the count neither checkpointed nor rewrote anything.
  EXPECT_TRUE(readAll(history + "-wal") == log);
}
