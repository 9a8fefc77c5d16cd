/*
 * Exercises InternetCleaner end to end against fixture homes. getBrowserArr finds browsers through
 * desktop entries and gives each item a size text, and cleanItem empties an item and reports its
 * new size or a reason for failing. Each test builds its own Home, makes a cleaner from its
 * Environment, and usually scans before cleaning the items the scan returned. The local helpers
 * find browsers and items by display name and clean every item of a browser one after another.
 */
#include "BrowserFixture.h"
#include "InternetCleaner.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace BrowserFixture;

namespace {

// When names repeat, the first match wins. Returns nullptr when nothing matches.
BrowerObjPtr browserNamed(const QList<BrowerObjPtr>& list, const QString& name) {
  for (const BrowerObjPtr& b : list)
    if (b->name == name) return b;
  return nullptr;
}

// Searches only the given browser's item list, with the same first-match rule.
BrowerObjPtr itemNamed(const BrowerObjPtr& browser, const QString& name) {
  for (const BrowerObjPtr& i : browser->chrArr)
    if (i->name == name) return i;
  return nullptr;
}

// Keeps the scan's order, because callers compare the result against an exact, ordered list.
QStringList names(const QList<BrowerObjPtr>& list) {
  QStringList out;
  for (const BrowerObjPtr& b : list) out << b->name;
  return out;
}

// Cleans every item of a browser the way the screen does; the names of the items that failed.
QStringList cleanAll(const InternetCleaner& cleaner, const BrowerObjPtr& browser) {
  // A failed item does not stop the loop, so every item is tried. A success with empty size text
  // keeps the item's previous size.
  QStringList failed;
  for (const BrowerObjPtr& item : browser->chrArr) {
    QString size;
    if (cleaner.cleanItem(*item, &size)) {
      if (!size.isEmpty()) item->size = size;
    } else {
      failed << item->name;
    }
  }
  return failed;
}

}  // namespace

// The expected texts follow from Home: 120 urls; 3 + 5 cookies = 8; a 4000 + 24 byte cache shown
// as "4.02 KB"; and 3000 session bytes shown as "3.00 KB". Sizes are therefore shown in units of
// 1000 bytes with two decimals.
TEST(BrowserScan, FindsTheBrowsersOfTheDesktopEntriesWithTheirItemsAndSizes) {
  Home home;
  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  ASSERT_EQ(names(found), (QStringList{"Firefox ESR", "Google Chrome"}));

  const BrowerObjPtr chrome = browserNamed(found, "Google Chrome");
  EXPECT_EQ(chrome->isSelect, 1);
  EXPECT_EQ(chrome->browserKey, "Google Chrome");
  EXPECT_EQ(chrome->iconImage, "google-chrome");
  struct Row {
    const char* item;
    const char* size;
    const char* icon;
  };
  // Row i is checked against chrArr[i], so these rows must follow the order in which the scan
  // lists Chrome's items.
  const Row chromeRows[] = {
      {"Browsing History", "120 Items", "icon_history"}, {"Caches", "4.02 KB", "icon_caches"},
      // "Cookies" and "Network/Cookies" both.
      {"Cookies", "8 Items", "icon_cookies"},            {"Download History", "3 Items", "icon_download"},
      {"Form Values", "3 Items", "icon_tabform"},        {"Save Password", "2 Items", "icon_password"},
      {"Session", "3.00 KB", "icon_autofill"},
  };
  // Exactly seven items are expected, which keeps the fixed-index loop below inside both arrays.
  ASSERT_EQ(chrome->chrArr.size(), 7);
  for (int i = 0; i < 7; ++i) {
    const BrowerObjPtr item = chrome->chrArr[i];
    SCOPED_TRACE(chromeRows[i].item);
    EXPECT_EQ(item->name, chromeRows[i].item);
    EXPECT_EQ(item->size, chromeRows[i].size);
    EXPECT_EQ(item->iconImage, chromeRows[i].icon);
    EXPECT_EQ(item->isSelect, 1);
    EXPECT_EQ(item->parent(), chrome);
  }

  // Firefox: the profile the install uses, not the older one marked Default=1.
  const BrowerObjPtr firefox = browserNamed(found, "Firefox ESR");
  EXPECT_EQ(firefox->browserKey, "Firefox");
  // firefoxPlace must report k3x9.default-release, which the Install section names, and not
  // a1b2.default, which is marked Default=1.
  EXPECT_EQ(cleaner.firefoxPlace(*itemNamed(firefox, "Cookies")).profile, home.firefoxProfile());
  EXPECT_EQ(cleaner.firefoxPlace(*itemNamed(firefox, "Caches")).cache, home.firefoxCache());
  // Session's 739 bytes are three 23-byte headers plus 500, 100 and 70 bytes. Caches' 10166 bytes
  // are the four cache files. Download History's single item is the one download annotation row.
  const QList<std::pair<const char*, QString>> firefoxRows = {
      {"Browsing History", "3 Items"},  // two visited places and one only visited, never bookmarked
      {"Caches", "10.17 KB"},           // the whole cache folder of the profile
      {"Cookies", "12.29 KB"},
      {"Download History", "1 Items"},
      {"Form Values", "3 Items"},
      {"Save Password", "2 Items"},
      {"Session", "739 byte"},
  };
  for (const auto& [item, size] : firefoxRows) EXPECT_EQ(itemNamed(firefox, item)->size, size) << item;
}

// countText uses "Item" only for zero, so 1 gives "1 Items".
TEST(BrowserScan, CountTextsAndEmptyDatabases) {
  EXPECT_EQ(InternetCleaner::countText(0), "0 Item");
  EXPECT_EQ(InternetCleaner::countText(1), "1 Items");
  EXPECT_EQ(InternetCleaner::countText(120), "120 Items");
  // Home(false) makes only empty folders, so the sole browser comes from the one entry written
  // next. Its history database exists but has no rows.
  Home home(false);
  writeFile(home.applications + "/chrome.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Application\n");
  chromeHistory(home.chrome("History"), 0, 0);
  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(itemNamed(found[0], "Browsing History")->size, "0 Item");
  EXPECT_EQ(itemNamed(found[0], "Save Password")->size, "0 Item") << "no Login Data file";
  EXPECT_EQ(itemNamed(found[0], "Caches")->size, "0 byte");
  // The scan reads a missing Login Data file as zero and must not create one.
  EXPECT_FALSE(QFile::exists(home.chrome("Login Data"))) << "counting never creates a database";
}

// A folder named first in applicationPaths wins over a later folder that has an entry with the
// same file name. Hidden entries, Type=Link entries, non-.desktop files, a missing folder and a
// linked folder add nothing. An entry in a nested subfolder (vendor/safari.desktop) still counts.
TEST(BrowserScan, DesktopEntriesAreMatchedLikeTheDesktopDoes) {
  Home home(false);
  const QString second = home.dir.path() + "/system-applications";
  // The user's own entry hides the system one of the same id; hidden entries and other types are
  // no applications; an entry a few folders down still counts.
  writeFile(home.applications + "/firefox.desktop", "[Desktop Entry]\nName=Firefox\nType=Application\n");
  writeFile(second + "/firefox.desktop", "[Desktop Entry]\nName=Firefox Nightly\nType=Application\n");
  writeFile(second + "/opera.desktop", "[Desktop Entry]\nName=Opera\nType=Application\nHidden=true\n");
  writeFile(second + "/chrome-link.desktop", "[Desktop Entry]\nName=Google Chrome\nType=Link\n");
  writeFile(second + "/vendor/safari.desktop", "[Desktop Entry]\nName=Safari\nType=Application\n");
  writeFile(second + "/notes.txt", "Name=Opera\n");
  QFile::link(home.dir.path() + "/elsewhere", second + "/linked");
  writeFile(home.dir.path() + "/elsewhere/opera.desktop", "[Desktop Entry]\nName=Opera\nType=Application\n");
  InternetCleaner::Environment env = home.environment();
  env.applicationPaths << second << home.dir.path() + "/missing";
  const QList<BrowerObjPtr> found = InternetCleaner(env).getBrowserArr();
  // Firefox comes from the user's entry, not "Firefox Nightly"; Opera is hidden or behind a link,
  // and Chrome's entry is a Link. That leaves only these two, in this order.
  ASSERT_EQ(names(found), (QStringList{"Firefox", "Safari"}));
  // Safari starts unticked, items included; its data is in no Linux home, so all is empty.
  const BrowerObjPtr safari = found[1];
  EXPECT_EQ(safari->isSelect, 0);
  for (const BrowerObjPtr& item : safari->chrArr) EXPECT_EQ(item->isSelect, 0) << item->name.toStdString();
  // These empty Safari items read "0 Items", unlike countText(0)'s "0 Item", so their text is not
  // produced by countText.
  EXPECT_EQ(itemNamed(safari, "Downloads History")->size, "0 Items");
  EXPECT_EQ(itemNamed(safari, "Cookies")->size, "0 Items");
  EXPECT_EQ(itemNamed(safari, "Browsing History")->size, "0 Item");
  // Both browser keys named in the text are returned, and a word such as "and" adds nothing.
  EXPECT_EQ(InternetCleaner::browserKeysInName("Firefox and Opera"), (QStringList{"Firefox", "Opera"}));
}

// Lays out Safari's files under home/Library, where the cleaner looks for them even on Linux.
TEST(BrowserScan, SafariRulesOnAHomeThatHasItsFiles) {
  Home home(false);
  writeFile(home.applications + "/safari.desktop", "[Desktop Entry]\nName=Safari\nType=Application\n");
  const QString lib = home.home + "/Library";
  // The plist's DownloadHistory array holds two dicts, which the scan counts as "2 Items".
  writeFile(lib + "/Safari/Downloads.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>DownloadHistory</key><array>"
            "<dict/><dict/></array></dict></plist>");
  writeFile(lib + "/Safari/RecentlyClosedTabs.plist", "x");
  writeFile(lib + "/Safari/LocalStorage/a.localstorage", "x");
  writeFile(lib + "/WebKit/LocalStorage/b.localstorage", "x");
  writeFile(lib + "/WebKit/LocalStorage/c.localstorage", "x");
  // 100 + 50 bytes across the two Safari cache folders give "150 byte". The 1-byte file in
  // Caches/other.app is neither counted nor removed.
  writeFile(lib + "/Caches/Metadata/Safari/h", QByteArray(100, 'm'));
  writeFile(lib + "/Caches/com.apple.Safari/Cache.db", QByteArray(50, 'c'));
  writeFile(lib + "/Caches/other.app/keep", "k");
  makeDatabase(lib + "/Safari/History.db", "safari-history.sql");
  insertRows(lib + "/Safari/History.db",
             "insert into history_items(url, visit_count, daily_visit_counts, should_recompute_derived_visit_counts,"
             " visit_count_score) values ('https://s.example/' || ?1, 1, x'00', 0, 0)",
             1);
  // One history item with three visits, all pointing at item 1 and with visit times 1, 2 and 3.
  insertRows(lib + "/Safari/History.db", "insert into history_visits(history_item, visit_time) values (1, ?1)", 3);
  const InternetCleaner cleaner(home.environment());
  const BrowerObjPtr safari = cleaner.getBrowserArr().value(0);
  ASSERT_TRUE(safari);
  EXPECT_EQ(itemNamed(safari, "Downloads History")->size, "2 Items");
  EXPECT_EQ(itemNamed(safari, "Cookies")->size, "3 Items");
  EXPECT_EQ(itemNamed(safari, "Browsing History")->size, "4 Items") << "3 visits and the closed tabs";
  EXPECT_EQ(itemNamed(safari, "Caches")->size, "150 byte");
  // The Library lies inside the test's own home, so the folder must report as writable before the
  // clean is expected to succeed.
  EXPECT_TRUE(cleaner.safariFolderWritable());
  EXPECT_TRUE(cleanAll(cleaner, safari).isEmpty());
  EXPECT_EQ(queryInt(lib + "/Safari/History.db", "select count(*) from history_visits"), 0);
  for (const char* gone : {"Safari/Downloads.plist", "Safari/RecentlyClosedTabs.plist", "Safari/LocalStorage",
                           "WebKit/LocalStorage", "Caches/Metadata", "Caches/com.apple.Safari"})
    EXPECT_FALSE(QFileInfo::exists(lib + "/" + gone)) << gone;
  EXPECT_TRUE(QFile::exists(lib + "/Caches/other.app/keep"));
}

// Cleans every item of both browsers. The checks below then pin down, file by file, what must be
// gone and what must stay.
TEST(BrowserClean, ChromeAndFirefoxLoseExactlyTheirData) {
  Home home;
  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  const BrowerObjPtr chrome = browserNamed(found, "Google Chrome");
  const BrowerObjPtr firefox = browserNamed(found, "Firefox ESR");
  EXPECT_TRUE(cleanAll(cleaner, chrome).isEmpty());
  EXPECT_TRUE(cleanAll(cleaner, firefox).isEmpty());

  EXPECT_EQ(queryInt(home.chrome("History"), "select count(*) from urls"), 0);
  EXPECT_EQ(queryInt(home.chrome("History"), "select count(*) from downloads"), 0);
  EXPECT_EQ(queryInt(home.chrome("Login Data"), "select count(*) from logins"), 0);
  for (const char* cookies : {"Cookies", "Network/Cookies"})
    EXPECT_EQ(queryInt(home.chrome(cookies), "select count(*) from cookies"), 0) << cookies;
  // Form values leave "Web Data" with its saved addresses, payment cards and search engines.
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from autofill"), 0);
  // Form Values empties only autofill: the address, its token, the card and both keywords keep the
  // counts Home gave them.
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from addresses"), 1);
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from address_type_tokens"), 1);
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from credit_cards"), 1);
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from keywords"), 2);
  EXPECT_EQ(itemNamed(chrome, "Form Values")->size, "0 Item");
  for (const QString& gone : {home.chrome("Sessions"), home.chrome("Session Storage"), home.chromeCache(),
                              home.chrome("DownloadMetadata"), home.firefoxCache() + "/cache2",
                              home.firefoxCache() + "/startupCache", home.firefoxCache() + "/thumbnails",
                              home.firefoxCache() + "/activity-stream.shortcut_cache.json",
                              home.firefoxProfile() + "/cookies.sqlite", home.firefoxProfile() + "/sessionstore.jsonlz4",
                              home.firefoxProfile() + "/sessionstore-backups", home.firefoxProfile() + "/logins.json",
                              home.firefoxProfile() + "/logins-backup.json"})
    EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
  // The Firefox cache folder itself stays while its contents go. The older profile, the key and
  // certificate store, and prefs are untouched.
  for (const QString& kept : {home.chrome("Preferences"), home.firefoxCache(),
                              home.home + "/.mozilla/firefox/a1b2.default", home.firefoxProfile() + "/places.sqlite",
                              home.firefoxProfile() + "/key4.db", home.firefoxProfile() + "/prefs.js"})
    EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
  const QString places = home.firefoxProfile() + "/places.sqlite";
  EXPECT_EQ(queryInt(places, "select count(*) from moz_historyvisits"), 0);
  EXPECT_EQ(queryInt(places, "select count(*) from moz_annos"), 0);
  // The visits and annotations of every place are gone, including place 1's own visit, but the
  // bookmarked place row itself remains.
  EXPECT_EQ(queryInt(places, "select count(*) from moz_places"), 1) << "only the bookmarked place";
  EXPECT_EQ(queryInt(home.firefoxProfile() + "/formhistory.sqlite", "select count(*) from moz_formhistory"), 0);
  EXPECT_EQ(itemNamed(chrome, "Browsing History")->size, "0 Item");
  EXPECT_EQ(itemNamed(chrome, "Caches")->size, "0 byte");
  EXPECT_EQ(itemNamed(firefox, "Download History")->size, "0 Item");
  EXPECT_EQ(itemNamed(firefox, "Form Values")->size, "0 Item");
  EXPECT_EQ(itemNamed(firefox, "Save Password")->size, "0 Item");

  // A second scan sees what is left.
  const BrowerObjPtr again = browserNamed(cleaner.getBrowserArr(), "Google Chrome");
  // A fresh scan recounts from disk, so this checks the files themselves and not the items
  // cleanAll updated.
  EXPECT_EQ(itemNamed(again, "Browsing History")->size, "0 Item");
  EXPECT_EQ(itemNamed(again, "Session")->size, "0 byte");
}

TEST(BrowserClean, ALockedDatabaseIsAFailureAndStaysWhole) {
  Home home;
  const InternetCleaner cleaner(home.environment());
  const BrowerObjPtr chrome = browserNamed(cleaner.getBrowserArr(), "Google Chrome");
  // "Web Data", here held open by the running browser.
  sqlite3* browser = nullptr;
  // An exclusive locking mode plus an exclusive transaction keeps History locked until the
  // connection closes.
  sqlite3_open(home.chrome("History").toUtf8().constData(), &browser);
  sqlite3_exec(browser, "pragma locking_mode = exclusive; begin exclusive; select 1 from urls", nullptr, nullptr,
               nullptr);
  sqlite3* webData = nullptr;
  sqlite3_open(home.chrome("Web Data").toUtf8().constData(), &webData);
  // An open read transaction on Web Data keeps a shared lock there.
  sqlite3_exec(webData, "begin; select count(*) from autofill", nullptr, nullptr, nullptr);

  QString size;
  // A failed clean leaves the size text empty.
  EXPECT_FALSE(cleaner.cleanItem(*itemNamed(chrome, "Browsing History"), &size));
  EXPECT_TRUE(size.isEmpty());
  // The reader's shared lock is enough to make this clean fail. The autofill count of 3 below
  // shows that no row was removed.
  EXPECT_FALSE(cleaner.cleanItem(*itemNamed(chrome, "Form Values"), &size));
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from autofill"), 3) << "a database in use stays whole";
  sqlite3_close(webData);
  sqlite3_close(browser);
  // Both connections are closed and History still holds all 120 urls, so the failed clean removed
  // nothing.
  EXPECT_EQ(queryInt(home.chrome("History"), "select count(*) from urls"), 120);

  // Once the browser let go, its form values go and the rest of the file stays.
  EXPECT_TRUE(cleaner.cleanItem(*itemNamed(chrome, "Form Values"), &size));
  // After a success, size reports what is left, here "0 Item".
  EXPECT_EQ(size, "0 Item");
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from autofill"), 0);
  EXPECT_EQ(queryInt(home.chrome("Web Data"), "select count(*) from credit_cards"), 1);
}

// Three kinds of link are set up. Chrome's cache folder is a link to a folder outside the home.
// cache2 holds a link to a file outside. Opera's config folder is a link to an outside folder that
// contains a Chrome-shaped History.
TEST(BrowserClean, NeverFollowsLinksOutOfTheHome) {
  Home home;
  const QString outside = home.dir.path() + "/outside";
  writeFile(outside + "/precious.txt", "keep me");
  writeFile(outside + "/Session Keep", "keep me too");
  chromeHistory(outside + "/History", 9, 0);
  // The cache folder is a link; a link inside a cache points out; the session folder's parent
  // is reached through a link.
  QDir(home.chromeCache()).removeRecursively();
  ASSERT_TRUE(QFile::link(outside, home.chromeCache()));
  ASSERT_TRUE(QFile::link(outside + "/precious.txt", home.firefoxCache() + "/cache2/link-to-precious"));
  const QString opera = home.home + "/.config/opera";
  ASSERT_TRUE(QFile::link(outside, opera));
  writeFile(home.applications + "/opera.desktop", "[Desktop Entry]\nName=Opera\nType=Application\n");

  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  const BrowerObjPtr chrome = browserNamed(found, "Google Chrome");
  const BrowerObjPtr operaBrowser = browserNamed(found, "Opera");
  ASSERT_TRUE(operaBrowser);
  // What lies behind a link is neither measured nor cleaned, and the items say so instead of
  // showing nothing to clean.
  for (const BrowerObjPtr& item : {itemNamed(chrome, "Caches"), itemNamed(operaBrowser, "Browsing History"),
                                   itemNamed(operaBrowser, "Session")}) {
    // Instead of a size, each such item shows "Left alone" and a reason that mentions the link.
    EXPECT_EQ(item->size, "Left alone") << item->name.toStdString();
    EXPECT_TRUE(item->leftAloneWhy.contains("is a link")) << item->leftAloneWhy.toStdString();
  }
  // Chrome's history file is not behind a link, so it carries no reason.
  EXPECT_TRUE(itemNamed(chrome, "Browsing History")->leftAloneWhy.isEmpty());

  // Chrome fails only on Caches. Firefox cleans fully, removing cache2 together with the link
  // inside it, while the link's target keeps its text.
  EXPECT_EQ(cleanAll(cleaner, chrome), QStringList{"Caches"});
  EXPECT_TRUE(cleanAll(cleaner, browserNamed(found, "Firefox ESR")).isEmpty());
  // Everything in the linked profile folder; the cache lives elsewhere.
  EXPECT_EQ(cleanAll(cleaner, operaBrowser),
            (QStringList{"Browsing History", "Cookies", "Download History", "Form Values", "Save Password", "Session"}));
  QString size;
  ToGetDB::Trouble why;
  // The third argument receives the reason: it names the Opera path and reports that no running
  // browser is involved.
  EXPECT_FALSE(cleaner.cleanItem(*itemNamed(operaBrowser, "Browsing History"), &size, &why));
  EXPECT_TRUE(why.why.contains(opera)) << why.why.toStdString();
  EXPECT_FALSE(why.inUse) << "a link is no running browser";
  EXPECT_EQ(readAll(outside + "/precious.txt"), "keep me");
  EXPECT_EQ(readAll(outside + "/Session Keep"), "keep me too");
  // All 9 rows of the outside History are still there, so nothing was cleaned through Opera's
  // link.
  EXPECT_EQ(queryInt(outside + "/History", "select count(*) from urls"), 9);
  // The linked cache is left as a link and is not replaced or removed.
  EXPECT_TRUE(QFileInfo(home.chromeCache()).isSymLink()) << "a linked folder is left as it is";
  EXPECT_FALSE(QFileInfo::exists(home.firefoxCache() + "/cache2"));
}

// The profiles folder has no profiles.ini, only stray files and an abc.dev-edition folder. No
// profile is found, sizes read zero, and every clean fails with a reason naming that folder.
TEST(BrowserClean, FirefoxWithoutAProfileTouchesNothing) {
  Home home(false);
  writeFile(home.applications + "/firefox.desktop", "[Desktop Entry]\nName=Firefox\nType=Application\n");
  const QString profiles = home.home + "/.mozilla/firefox";
  writeFile(profiles + "/cookies.sqlite", "not in a profile");
  writeFile(profiles + "/sessionstore.js", "not in a profile");
  writeFile(profiles + "/abc.dev-edition/places.sqlite", "another kind of profile");
  const InternetCleaner cleaner(home.environment());
  // getDefaultWithPath returns an empty string when no profile of the folder qualifies.
  EXPECT_EQ(cleaner.getDefaultWithPath(profiles + "/"), "");
  const BrowerObjPtr firefox = cleaner.getBrowserArr().value(0);
  ASSERT_TRUE(firefox);
  EXPECT_EQ(itemNamed(firefox, "Cookies")->size, "0 byte");
  EXPECT_EQ(itemNamed(firefox, "Session")->size, "0 byte");
  // A listed browser without a profile had nothing cleaned: every item says so, none is "removed".
  for (const BrowerObjPtr& item : firefox->chrArr) {
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble)) << item->name.toStdString();
    EXPECT_TRUE(trouble.why.contains("no profile of it was found in " + profiles)) << trouble.why.toStdString();
  }
  // The stray files beside the profiles are left in place.
  EXPECT_TRUE(QFile::exists(profiles + "/cookies.sqlite"));
  EXPECT_TRUE(QFile::exists(profiles + "/sessionstore.js"));
}

// A sibling of the home, a ".." path that escapes it, the home folder itself and a system file are
// all out of bounds. files() reports them missing, their size is 0, and a delete of them reports
// success without removing anything.
TEST(BrowserClean, PathsOutsideTheHomeAreOutOfBounds) {
  Home home(false);
  const InternetCleaner cleaner(home.environment());
  writeFile(home.dir.path() + "/other/file", "x");
  for (const QString& p : {home.dir.path() + "/other/file", home.home + "/../other/file", home.home,
                           QStringLiteral("/etc/passwd")}) {
    EXPECT_FALSE(cleaner.files().exists(p)) << p.toStdString();
    EXPECT_EQ(cleaner.fileSizeWithPath(p), 0);
    EXPECT_TRUE(cleaner.deleteFileWithPath(p)) << "nothing there to remove, as far as we may look";
  }
  EXPECT_TRUE(QFile::exists(home.dir.path() + "/other/file"));
  EXPECT_TRUE(QFileInfo::exists(home.home));
}

// Only known program names map to a key, and case matters: "Safari" maps as written. Near names
// such as "firefoxfake" and other programs such as "chromium" map to an empty key.
TEST(BrowserProcesses, ProgramNamesOfTheBrowsers) {
  const std::pair<const char*, const char*> cases[] = {
      {"chrome", "Google Chrome"}, {"google-chrome-stable", "Google Chrome"}, {"firefox-esr", "Firefox"},
      {"firefox", "Firefox"},      {"opera", "Opera"},                        {"Safari", "Safari"},
      {"chromium", ""},            {"firefoxfake", ""},                       {"bash", ""},
  };
  for (const auto& [program, key] : cases) EXPECT_EQ(InternetCleaner::browserKeyForProgram(program), key) << program;
}
