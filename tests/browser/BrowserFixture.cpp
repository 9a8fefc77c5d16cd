/*
 * Builds the on-disk fixtures the browser tests run against, plus the child processes some tests
 * need. The small helpers write files and drive SQLite directly, and chromeHistory, firefoxFiles
 * and the Home constructor use them to lay out a populated home inside a temporary folder.
 * giveHomeToNobody, treeSnapshot and filesContaining work on a tree that already exists, so a Home
 * is built before any of them is called. LockHolder, endedPid and FakeBrowser fork children: one
 * holds an fcntl lock, one only leaves behind a reaped pid, and one runs a copy of sleep under a
 * browser's name.
 */
#include "BrowserFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BrowserFixture {

namespace {
// A failed open is recorded as a test failure, but the function still returns whatever
// sqlite3_open_v2 left in db, so callers carry on with that handle.
sqlite3* openDb(const QString& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK)
      << path.toStdString();
  // Fixtures need no durability; waiting for the disk on every commit only slows the tests.
  sqlite3_exec(db, "pragma synchronous = off", nullptr, nullptr, nullptr);
  return db;
}
}  // namespace

// Missing parent folders are made first and an existing file is truncated. The path is returned so
// a caller can create and name a file in one expression.
QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
  return path;
}

// A missing or unreadable file reads as an empty array, and makeDatabase treats that as a missing
// schema.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// sqlite3_exec runs every statement in sql in turn, so one call can carry a whole schema or
// several inserts separated by semicolons. Any error text is attached to the failed expectation
// and then freed.
void exec(const QString& path, const char* sql) {
  sqlite3* db = openDb(path);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// ORVELLE_TEST_DATA is a string literal joined at compile time to the fixtures folder.
// ASSERT_FALSE returns only from this helper, so an empty schema stops here while the calling test
// goes on.
void makeDatabase(const QString& path, const QString& schema) {
  QDir().mkpath(QFileInfo(path).path());
  const QByteArray sql = readAll(QStringLiteral(ORVELLE_TEST_DATA "/fixtures/") + schema);
  ASSERT_FALSE(sql.isEmpty()) << schema.toStdString();
  exec(path, sql.constData());
}

// All n steps run inside one transaction, so they make a single commit instead of n. With n = 0
// the loop never runs and the table stays empty, which the empty-database scan test relies on.
void insertRows(const QString& path, const char* sql, int n) {
  sqlite3* db = openDb(path);
  sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // The same prepared statement is bound, stepped and reset on each pass, so for n = 3 it inserts
  // rows with ?1 = 1, 2 and 3.
  for (int i = 1; i <= n; ++i) {
    sqlite3_bind_int(st, 1, i);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Returns -1 when the statement does not prepare or yields no row, so a missing table reads as -1
// rather than 0.
int queryInt(const QString& path, const char* sql) {
  sqlite3* db = openDb(path);
  sqlite3_stmt* st = nullptr;
  int v = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// Every row id comes from ?1. With urls = 9, the urls, visits, segments and per-visit annotation
// tables each get ids 1..9 that point at one another, and downloads and their url chains get ids
// 1..downloads. All visits share one timestamp.
void chromeHistory(const QString& path, int urls, int downloads) {
  makeDatabase(path, QStringLiteral("chrome-history.sql"));
  insertRows(path,
             "insert into urls(url, title, visit_count, last_visit_time) "
             "values ('https://secret.example/page-' || ?1, 'Private page', 1, 13350000000000000)",
             urls);
  insertRows(path, "insert into visits(url, visit_time, segment_id) values (?1, 13350000000000000, ?1)", urls);
  // Values are given by position: keyword id 2, url id ?1, then the term and its normalized form.
  insertRows(path, "insert into keyword_search_terms values (2, ?1, 'secret term', 'secret term')", urls);
  // Every other table that keeps an address, a title or a search of the visits.
  insertRows(path, "insert into segments(id, name, url_id) values (?1, 'http://secret.example/seg-' || ?1, ?1)", urls);
  insertRows(path, "insert into segment_usage(segment_id, time_slot, visit_count) values (?1, 1, 1)", urls);
  insertRows(path, "insert into visit_source(id, source) values (?1, 1)", urls);
  insertRows(path,
             "insert into visited_links(link_url_id, top_level_url, frame_url) values (?1, 'https://secret.example/top', "
             "'https://secret.example/frame')",
             urls);
  insertRows(path,
             "insert into content_annotations(visit_id, annotation_flags, search_terms, alternative_title, "
             "has_url_keyed_image) values (?1, 0, 'secret term', 'Private page alt', 0)",
             urls);
  insertRows(path, "insert into context_annotations(visit_id, context_annotation_flags) values (?1, 0)", urls);
  insertRows(path,
             "insert into clusters_and_visits(cluster_id, visit_id, url_for_deduping, normalized_url, url_for_display) "
             "values (1, ?1, 'https://secret.example/d', 'https://secret.example/n', 'secret.example')",
             urls);
  // This insert names no columns, so the value list must follow the column order of the downloads
  // table in fixtures/chrome-history.sql.
  insertRows(path,
             "insert into downloads values (?1, 'guid-' || ?1, '/home/u/Downloads/f' || ?1, '/home/u/Downloads/f' || ?1,"
             " 1, 10, 10, 1, 0, 0, x'', 2, 0, 0, 0, '', '', '', '', '', 'GET', '', '', '', '', '', 'text/plain',"
             " 'text/plain')",
             downloads);
  insertRows(path, "insert into downloads_url_chains values (?1, 0, 'https://dl.example/f' || ?1)", downloads);
}

// profiles.ini names the profile by its last path component with IsRelative=1, so the file is
// consistent only when profile lies directly inside root, as Home's paths do.
void firefoxFiles(const QString& root, const QString& profile, const QString& cache) {
  // As the browser writes it: the profile in use named by the install's section, an unused older
  // profile marked Default=1.
  const QString name = QFileInfo(profile).fileName();
  // Profile1 is the older a1b2.default and carries Default=1. Both Profile0 and the Install
  // section's Default name the current profile, so a reader that picks the profile by Default=1
  // alone gets the wrong one.
  writeFile(root + "/profiles.ini", "[Profile1]\nName=default\nIsRelative=1\nPath=a1b2.default\nDefault=1\n\n"
                                    "[Profile0]\nName=default-release\nIsRelative=1\nPath=" + name.toUtf8() +
                                        "\n\n[General]\nStartWithLastProfile=1\nVersion=2\n\n"
                                        "[Install4F96D1932A9F858E]\nDefault=" + name.toUtf8() + "\nLocked=1\n");
  // Gives the older profile folder a file, so it exists on disk and can be checked as untouched
  // after a clean.
  writeFile(root + "/a1b2.default/times.json", "{}");
  const QString places = profile + "/places.sqlite";
  makeDatabase(places, QStringLiteral("firefox-places.sql"));
  // Place 1 is bookmarked (foreign_count 1 plus a moz_bookmarks row) and must survive. Places 2
  // and 3 hold only visits and input, and place 4 exists only for the download annotation in
  // moz_annos. Each rev_host is its host reversed with a trailing dot.
  exec(places,
       "insert into moz_origins(id, prefix, host, frecency) values (1, 'https://', 'ffhist-secret.example', 1),"
       " (2, 'https://', 'bookmarked.example', 1), (3, 'https://', 'dl.example', 1);"
       "insert into moz_places(id, url, title, rev_host, visit_count, last_visit_date, guid, foreign_count, origin_id)"
       " values (1, 'https://bookmarked.example/keep', 'Kept bookmark', 'elpmaxe.dekramkoob.', 3, 1700000000000000,"
       " 'bookmark-place', 1, 2),"
       " (2, 'https://ffhist-secret.example/a', 'ffhist-secret title A', 'elpmaxe.terces-tsihff.', 2, 1700000000000000,"
       " 'place-a', 0, 1),"
       " (3, 'https://ffhist-secret.example/b', 'ffhist-secret title B', 'elpmaxe.terces-tsihff.', 1, 1700000000000000,"
       " 'place-b', 0, 1),"
       " (4, 'https://dl.example/ffdl-secret-source.zip', NULL, 'elpmaxe.ld.', 0, NULL, 'place-dl', 0, 3);"
       "insert into moz_bookmarks(id, type, fk, parent, position, title, guid) values"
       " (1, 2, NULL, 0, 0, '', 'root________'), (2, 1, 1, 1, 0, 'Kept bookmark', 'bookmark-guid');"
       "insert into moz_historyvisits(place_id, visit_date, visit_type) values (1, 1700000000000000, 1),"
       " (2, 1700000000000000, 1), (2, 1700000000000001, 1), (3, 1700000000000000, 2);"
       "insert into moz_inputhistory(place_id, input, use_count) values (2, 'ffhist-secret typed', 1);"
       "insert into moz_places_metadata_search_queries(id, terms) values (1, 'ffhist-secret query');"
       "insert into moz_places_metadata(place_id, created_at, search_query_id) values (2, 1, 1);"
       "insert into moz_anno_attributes(id, name) values (1, 'downloads/destinationFileURI');"
       "insert into moz_annos(place_id, anno_attribute_id, content) values"
       " (4, 1, 'file:///home/alice/Downloads/ffdl-secret-file.zip');");
  // Holds two logins, matching the "2 Items" the scan expects for Save Password.
  writeFile(profile + "/logins.json",
            R"({"nextId":3,"logins":[{"id":1,"hostname":"https://ffpass-secret.example","encryptedUsername":"MEIE-ffpass-secret-u",)"
            R"("encryptedPassword":"MEIE-ffpass-secret-p"},{"id":2,"hostname":"https://ffpass-secret.example/2",)"
            R"("encryptedUsername":"x","encryptedPassword":"y"}],"version":3})");
  writeFile(profile + "/logins-backup.json", R"({"logins":[{"hostname":"https://ffpass-secret.example"}]})");
  writeFile(profile + "/key4.db", "key4 stays: the key that also guards certificates");
  makeDatabase(profile + "/formhistory.sqlite", QStringLiteral("firefox-formhistory.sql"));
  exec(profile + "/formhistory.sqlite",
       "insert into moz_formhistory(id, fieldname, value, timesUsed) values (1, 'email', 'ffform-secret@example.org', 1),"
       " (2, 'q', 'ffform-secret search', 2), (3, 'name', 'ffform-secret name', 1);"
       "insert into moz_sources(id, source) values (1, 'https://ffform-secret.example/form');"
       "insert into moz_history_to_sources values (1, 1)");
  // The explicit length of 23 keeps the embedded NUL and the marker after it, because construction
  // from a plain C string would stop at the NUL. The three session files come to 523 + 123 + 93 =
  // 739 bytes, which is the "739 byte" the scan expects.
  writeFile(profile + "/sessionstore.jsonlz4", QByteArray("mozLz40\0 ffsess-secret ", 23) + QByteArray(500, 'j'));
  writeFile(profile + "/sessionstore-backups/recovery.jsonlz4", QByteArray("mozLz40\0 ffsess-secret ", 23) + QByteArray(100, 'r'));
  writeFile(profile + "/sessionstore-backups/recovery.baklz4", QByteArray("mozLz40\0 ffsess-secret ", 23) + QByteArray(70, 'b'));
  makeDatabase(profile + "/cookies.sqlite", QStringLiteral("firefox-cookies.sql"));
  insertRows(profile + "/cookies.sqlite",
             "insert into moz_cookies(name, value, host, path, expiry, lastAccessed, creationTime, isSecure, "
             "isHttpOnly) values ('ffcookie-secret-' || ?1, 'v', '.ffcookie.example', '/', 1797240000, 1, 1, 0, 0)",
             3);
  writeFile(profile + "/prefs.js", "user_pref(\"browser.startup.page\", 3);");
  // Each cache file starts with the 15-byte marker "ffcache-secret ". The four files total 9015 +
  // 1015 + 115 + 21 = 10166 bytes, which the scan shows as "10.17 KB".
  writeFile(cache + "/cache2/entries/ABCDEF", "ffcache-secret " + QByteArray(9000, 'e'));
  writeFile(cache + "/startupCache/startupCache.8.little", "ffcache-secret " + QByteArray(1000, 's'));
  writeFile(cache + "/thumbnails/t.png", "ffcache-secret " + QByteArray(100, 'p'));
  writeFile(cache + "/activity-stream.shortcut_cache.json", "{\"ffcache-secret\": 1}");
}

// Canonical paths make home and applications compare equal to paths the cleaner resolves, even
// when the temporary folder is reached through a link. With populate false, only the two empty
// folders are made.
Home::Home(bool populate) {
  home = QFileInfo(dir.path()).canonicalFilePath() + "/home/alice";
  applications = QFileInfo(dir.path()).canonicalFilePath() + "/applications";
  QDir().mkpath(home);
  QDir().mkpath(applications);
  if (!populate) return;
  // The scan test expects only "Google Chrome" from this entry, so the Name inside the [Desktop
  // Action] group must not be taken as the application's name.
  writeFile(applications + "/google-chrome.desktop",
            "[Desktop Entry]\nVersion=1.0\nName=Google Chrome\nExec=/usr/bin/google-chrome-stable %U\n"
            "Type=Application\nIcon=google-chrome\n[Desktop Action new-window]\nName=New Window\n");
  writeFile(applications + "/firefox-esr.desktop",
            "[Desktop Entry]\nName=Firefox ESR\nName[de]=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n"
            "Icon=firefox-esr\nType=Application\n");
  // This entry is not a browser, and the scan test expects it to be left out of the found list.
  writeFile(applications + "/org.gnome.TextEditor.desktop", "[Desktop Entry]\nName=Text Editor\nType=Application\n");

  // 120 urls and 3 downloads produce the "120 Items" and "3 Items" the scan expects for Browsing
  // History and Download History.
  chromeHistory(chrome("History"), 120, 3);
  makeDatabase(chrome("Login Data"), QStringLiteral("chrome-login-data.sql"));
  insertRows(chrome("Login Data"),
             "insert into logins(origin_url, signon_realm, username_value, password_value, date_created, "
             "blacklisted_by_user, scheme) values ('https://bank.example/' || ?1, 'https://bank.example/', "
             "'alice' || ?1, x'763130', 1, 0, 0)",
             2);
  // Cookies where Chrome keeps them on Linux, and more in the network service's file.
  makeDatabase(chrome("Cookies"), QStringLiteral("chrome-cookies.sql"));
  // Together with the 5 rows in Network/Cookies, these 3 rows make the "8 Items" Chrome's Cookies
  // shows.
  insertRows(chrome("Cookies"),
             "insert into cookies values (?1, '.example.com', '', 'sid' || ?1, '', x'00', '/', 0, 1, 1, 0, 1, 1, 1, "
             "0, 2, 443, 0, 0, 0)",
             3);
  makeDatabase(chrome("Network/Cookies"), QStringLiteral("chrome-cookies.sql"));
  insertRows(chrome("Network/Cookies"),
             "insert into cookies values (?1, '.example.net', '', 'nsid' || ?1, '', x'00', '/', 0, 1, 1, 0, 1, 1, 1, "
             "0, 2, 443, 0, 0, 0)",
             5);
  writeFile(chrome("DownloadMetadata"), "\x08\x01 https://dl.example/f1 /home/u/Downloads/f1");
  // Only autofill rows count as form values. The addresses, address tokens, payment cards and
  // keywords added next must all survive a clean.
  makeDatabase(chrome("Web Data"), QStringLiteral("chrome-web-data.sql"));
  insertRows(chrome("Web Data"), "insert into autofill(name, value, value_lower) values ('email', 'a' || ?1, 'a' || ?1)", 3);
  exec(chrome("Web Data"), "insert into addresses(guid, label) values ('addr-1', 'Home');"
                           "insert into address_type_tokens(guid, type, value) values ('addr-1', 77, '1 Main Street');"
                           "insert into credit_cards(guid, name_on_card, expiration_month, expiration_year) "
                           "values ('card-1', 'Alice', 12, 2030);"
                           "insert into keywords(short_name, keyword, favicon_url, url) values "
                           "('Example', 'example.org', '', 'https://example.org/?q={searchTerms}'),"
                           "('Wiki', 'wiki', '', 'https://wiki.example/?q={searchTerms}')");
  // 1500 + 500 bytes in Sessions and 1000 in Session Storage make 3000 bytes, shown as "3.00 KB".
  writeFile(chrome("Sessions/Session_13350000000000001"), QByteArray(1500, 's'));
  writeFile(chrome("Sessions/Tabs_13350000000000001"), QByteArray(500, 't'));
  writeFile(chrome("Session Storage/000003.log"), QByteArray(1000, 'l'));
  writeFile(chrome("Preferences"), "{}");
  // 4000 + 24 = 4024 bytes, shown as "4.02 KB".
  writeFile(chromeCache() + "/Cache_Data/f_000001", QByteArray(4000, 'c'));
  writeFile(chromeCache() + "/Cache_Data/index", QByteArray(24, 'i'));

  firefoxFiles(home + "/.mozilla/firefox", firefoxProfile(), firefoxCache());
}

// user is left at its default value. Tests that run the cleaner as nobody replace it after this
// call.
InternetCleaner::Environment Home::environment() const {
  InternetCleaner::Environment env;
  env.home = home;
  env.applicationPaths = {applications};
  env.itemTablePath = QStringLiteral(ORVELLE_RESOURCES_DIR "/EraserHistory.plist");
  return env;
}

// The temporary root is opened to 0755 so nobody can pass through it. Then the home and everything
// below it is given to kNobody. lchown changes links themselves, not their targets, so a link to a
// file outside the home does not hand that file over. chown succeeds only for root, so the
// expectations fail otherwise.
void giveHomeToNobody(const Home& home) {
  ::chmod(QFile::encodeName(home.dir.path()).constData(), 0755);
  EXPECT_EQ(::chown(QFile::encodeName(home.home).constData(), kNobody, kNobody), 0);
  QDirIterator it(home.home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) EXPECT_EQ(::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody), 0);
}

// Keys are paths relative to folder; the +1 drops the separator. A link is tested before isDir, so
// a link to a folder is recorded as "-> target" and not as "folder". Without FollowSymlinks the
// walk does not descend through linked folders.
QMap<QString, QByteArray> treeSnapshot(const QString& folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    out.insert(path.mid(folder.size() + 1), info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                            : info.isDir()   ? QByteArray("folder")
                                                             : readAll(path));
  }
  return out;
}

// Each file is read whole. An unreadable file reads as empty and is never listed.
QStringList filesContaining(const QString& folder, const QByteArray& marker) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (readAll(path).contains(marker)) out << path.mid(folder.size() + 1);
  }
  return out;
}

// urlStr is the string stored at [key][name] in the cleaner's item table, or empty when either
// level is missing. No size, selection or parent is set on the item.
BrowerObj tableItem(const InternetCleaner& cleaner, const QString& key, const QString& name) {
  BrowerObj item;
  item.browserKey = key;
  item.name = name;
  item.urlStr = cleaner.itemTable().value(key).toMap().value(name).toString();
  return item;
}

InternetCleaner::FirefoxPlace firefoxPlaceOf(const InternetCleaner& cleaner) {
  return cleaner.firefoxPlace(tableItem(cleaner, "Firefox", "Cookies"));
}

// The child opens the file, creating it if needed, and takes a write lock with F_SETLK, which does
// not wait. l_start and l_len stay zero, so the lock covers the whole file. The child reports
// success through the pipe, then pauses until killed. If pipe2 fails, pid_ stays -1 and holds_
// stays false.
LockHolder::LockHolder(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  // The parent closed its write end first, so if the child dies before writing, read returns 0
  // instead of blocking. holds() is therefore settled by the time the constructor returns.
  holds_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
  ::close(ready[0]);
}

// SIGKILL ends the child, and its lock goes with it. waitpid then reaps the child so no zombie is
// left.
LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

// The child exits at once and is reaped before the pid is returned, so no live process has that id
// until the system hands it out again.
pid_t endedPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// sleep is copied under programName into this object's own temporary folder, so the process runs
// as that program. If the copy fails, no child is started and pid_ stays -1. The held folder is
// opened without O_CLOEXEC so it survives exec; exit code 126 means it could not be opened and 127
// means exec failed. The constructor then polls /proc/<pid>/exe about once a millisecond, up to
// 5000 times, until it names the copy.
FakeBrowser::FakeBrowser(const QString& programName, const QString& holding) : name_(programName) {
  const QString program = dir_.path() + "/" + programName;
  if (!QFile::copy(QStringLiteral("/bin/sleep"), program)) return;
  // Read and execute for the owner only, which is all exec needs.
  QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  const QByteArray path = QFile::encodeName(program);
  const QByteArray held = QFile::encodeName(holding);
  pid_ = ::fork();
  if (pid_ == 0) {
    // Left open across exec, as the browser's own files are.
    if (!held.isEmpty() && ::open(held.constData(), O_RDONLY | O_DIRECTORY) < 0) ::_exit(126);
    ::execl(path.constData(), path.constData(), "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until it has replaced itself with the program it still shows the test's name.
  for (int i = 0; i < 5000 && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid_)) != program; ++i)
    ::usleep(1000);
}

// The child is killed only if it was started and not yet reaped by ended() or reap(), so a pid
// that has already been reaped is never signalled.
FakeBrowser::~FakeBrowser() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// With WNOHANG, waitpid returns at once. Once reaped, ended_ stays true and waitpid is not called
// again. signal_ keeps the ending signal, or -1 after a normal exit.
bool FakeBrowser::ended() {
  int status = 0;
  if (pid_ > 0 && !ended_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    ended_ = true;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }
  return ended_;
}

// Blocks until the child ends. It also returns -1 when no child was started, or when the child
// ended without a signal.
int FakeBrowser::reap() {
  int status = 0;
  if (pid_ > 0 && !ended_ && ::waitpid(pid_, &status, 0) == pid_) {
    ended_ = true;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }
  return signal_;
}

}  // namespace BrowserFixture
