/*
 * Tests InternetCleaner against a home built for each case: which Firefox profile it takes from
 * profiles.ini and installs.ini, which Chrome profile it takes from "Local State", that each
 * item's clean removes only its own data, and how profiles it cannot reach are reported. Every
 * test follows the same path: write files into a fresh Home, build an InternetCleaner from
 * home.environment(), scan with getBrowserArr(), then call cleanItem on the items and check the
 * size strings and the Trouble it fills. Where nothing may change, treeSnapshot of the whole test
 * folder is taken before the scan and compared after the cleans. The tests that chown files or
 * mount a folder skip unless run as root.
 */
#include "BrowserFixture.h"
#include "InternetCleaner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BrowserFixture;

namespace {

// Searches every browser found for the item with this name under this browser key and returns the
// first match.
BrowerObjPtr itemOf(const QList<BrowerObjPtr>& found, const QString& browserKey, const QString& name) {
  for (const BrowerObjPtr& b : found)
    if (b->browserKey == browserKey)
      for (const BrowerObjPtr& i : b->chrArr)
        if (i->name == name) return i;
  // Null when the browser was not found or has no such item, so callers assert on the result
  // before using it.
  return nullptr;
}

}  // namespace

// Where Firefox keeps the profile in use, for the layouts older and newer releases write.
TEST(FirefoxProfiles, TheProfileInUseIsFoundWhereTheBrowserKeepsIt) {
  // One profile layout: the files to write, the profile folder the cleaner must pick, and the
  // reason it must give when it picks none.
  struct Case {
    const char* name;
    QList<std::pair<const char*, QByteArray>> files;  // relative to the home
    const char* profile;                               // expected, relative to the home; "" for none
    // Compared exactly with place.why, so every case that expects a profile also expects an empty
    // reason.
    const char* why = "";                              // the start of the reason when there is none
  };
  // A Default=1 profile, n1.default, which the cases with an install section or installs.ini
  // expect the cleaner to pass over.
  const QByteArray unusedDefault = "[Profile1]\nName=default\nIsRelative=1\nPath=n1.default\nDefault=1\n\n";
  const Case cases[] = {
      {"the newer place, as the browser writes it: the install's profile, not the Default=1 one",
       {{".config/mozilla/firefox/profiles.ini",
         unusedDefault + "[Profile0]\nName=default-esr\nIsRelative=1\nPath=i2.default-esr\n\n"
                         "[Install3B6073811A6ABF12]\nDefault=i2.default-esr\nLocked=1\n"},
        {".config/mozilla/firefox/n1.default/times.json", "{}"},
        {".config/mozilla/firefox/i2.default-esr/prefs.js", ""}},
       ".config/mozilla/firefox/i2.default-esr"},
      {"installs.ini names it when profiles.ini has no install section",
       {{".mozilla/firefox/profiles.ini", unusedDefault},
        {".mozilla/firefox/installs.ini", "[3B6073811A6ABF12]\nDefault=z9.default-release\nLocked=1\n"},
        {".mozilla/firefox/n1.default/prefs.js", ""},
        {".mozilla/firefox/z9.default-release/prefs.js", ""}},
       ".mozilla/firefox/z9.default-release"},
      {"an install's profile that is gone is missing, and no other profile stands in for it",
       {{".mozilla/firefox/profiles.ini", unusedDefault + "[InstallAB]\nDefault=gone.default-release\n"},
        {".mozilla/firefox/n1.default/prefs.js", ""},
        {".mozilla/firefox/z9.default-release/prefs.js", ""}},
       "",
       "its profile HOME/.mozilla/firefox/gone.default-release is missing"},
      {"of two installs, the one whose profile is there",
       {{".mozilla/firefox/profiles.ini", "[InstallAB]\nDefault=gone.default\n\n[InstallCD]\nDefault=z9.default-esr\n"},
        {".mozilla/firefox/z9.default-esr/prefs.js", ""}},
       ".mozilla/firefox/z9.default-esr"},
      {"the Default=1 profile, when no install names one",
       {{".mozilla/firefox/profiles.ini", unusedDefault},
        {".mozilla/firefox/n1.default/prefs.js", ""},
        {".mozilla/firefox/z9.default-release/prefs.js", ""}},
       ".mozilla/firefox/n1.default"},
      {"without a word in the files, the last \".default\" kind of entry",
       {{".mozilla/firefox/profiles.ini", "[General]\nStartWithLastProfile=1\n"},
        {".mozilla/firefox/a1.default/prefs.js", ""},
        {".mozilla/firefox/b2.default-release/prefs.js", ""},
        {".mozilla/firefox/c3.dev-edition-default/prefs.js", ""}},
       ".mozilla/firefox/b2.default-release"},
      {"the older place wins where both have a profiles.ini, as the browser decides",
       {{".mozilla/firefox/profiles.ini", "[InstallAB]\nDefault=old.default-release\n"},
        {".mozilla/firefox/old.default-release/prefs.js", ""},
        {".config/mozilla/firefox/profiles.ini", "[InstallAB]\nDefault=new.default-release\n"},
        {".config/mozilla/firefox/new.default-release/prefs.js", ""}},
       ".mozilla/firefox/old.default-release"},
      {"an older folder without profiles.ini does not hide the newer place",
       {{".mozilla/firefox/stray.default/prefs.js", ""},
        {".config/mozilla/firefox/profiles.ini", "[InstallAB]\nDefault=new.default-release\n"},
        {".config/mozilla/firefox/new.default-release/prefs.js", ""}},
       ".config/mozilla/firefox/new.default-release"},
      {"a profile path outside the home is never taken, nor a folder in its place",
       {{".mozilla/firefox/profiles.ini", "[Profile0]\nIsRelative=0\nPath=/etc\nDefault=1\n"},
        {".mozilla/firefox/old.default/prefs.js", ""}},
       "",
       "its profile lies outside your home: left alone"},
      {"installs.ini leading out of the home through \"..\"",
       {{".mozilla/firefox/profiles.ini", unusedDefault},
        {".mozilla/firefox/installs.ini", "[3B6073811A6ABF12]\nDefault=../../../elsewhere.default\n"},
        {".mozilla/firefox/n1.default/prefs.js", ""}},
       "",
       "its profile lies outside your home: left alone"},
      {"no Firefox at all", {}, ""},
  };
  // Each case gets a fresh Home, so the files of one case never reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home(false);
    for (const auto& [rel, bytes] : c.files) writeFile(home.home + "/" + rel, bytes);
    const InternetCleaner cleaner(home.environment());
    const InternetCleaner::FirefoxPlace place = firefoxPlaceOf(cleaner);
    // "HOME" in an expected reason stands for this case's home path, which differs from run to
    // run.
    EXPECT_EQ(place.why.toStdString(), QString::fromUtf8(c.why).replace("HOME", home.home).toStdString());
    // An empty profile in the case (its first character is NUL) means place.profile must be an
    // empty QString.
    const QString expected = *c.profile ? home.home + "/" + c.profile : QString();
    EXPECT_EQ(place.profile, expected);
    if (!expected.isEmpty()) {
      // The cache is always taken under ~/.cache/mozilla/firefox with the profile folder's name,
      // even for a profile under .config: for i2.default-esr it is
      // HOME/.cache/mozilla/firefox/i2.default-esr.
      EXPECT_EQ(place.cache, home.home + "/.cache/mozilla/firefox/" + QFileInfo(expected).fileName());
    }
  }
}

// profiles.ini names a profile outside the home (here through the install's section, as a
// profile made with an absolute path is written): every Firefox item fails with the reason, and
// neither that profile nor the one the home holds is touched.
TEST(FirefoxProfiles, ANamedProfileOutsideTheHomeFailsEveryItemAndTouchesNothing) {
  Home home(false);
  writeFile(home.applications + "/firefox.desktop", "[Desktop Entry]\nName=Firefox\nType=Application\n");
  const QString root = home.home + "/.mozilla/firefox";
  // Lies beside the home inside the test folder: outside what the cleaner may touch, yet covered
  // by the snapshot.
  const QString outside = home.dir.path() + "/elsewhere/x1.default-release";
  // The home's own profile is filled too, so a cleaner that fell back on it would show up in the
  // snapshot.
  firefoxFiles(root, home.firefoxProfile(), home.firefoxCache());
  firefoxFiles(home.dir.path() + "/elsewhere", outside, home.dir.path() + "/elsewhere-cache");
  // The profile has IsRelative=0 with an absolute path, and the install section names that same
  // absolute path.
  writeFile(root + "/profiles.ini", "[Profile0]\nName=default-release\nIsRelative=0\nPath=" + outside.toUtf8() +
                                        "\nDefault=1\n\n[Install4F96D1932A9F858E]\nDefault=" + outside.toUtf8() +
                                        "\nLocked=1\n");
  // Taken over the whole test folder, so it covers both the profile in the home and the one
  // outside it.
  const QMap<QString, QByteArray> before = treeSnapshot(home.dir.path());

  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  // The one firefox.desktop entry gives exactly one browser.
  ASSERT_EQ(found.size(), 1);
  ASSERT_EQ(found[0]->chrArr.size(), 7);
  for (const BrowerObjPtr& item : found[0]->chrArr) {
    SCOPED_TRACE(item->name.toStdString());
    EXPECT_EQ(item->size, "Left alone");
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble));
    // Each item carries the same exact reason, and a failed clean leaves size empty.
    EXPECT_EQ(trouble.why, "its profile lies outside your home: left alone");
    EXPECT_FALSE(trouble.inUse);
    EXPECT_TRUE(size.isEmpty());
  }
  EXPECT_TRUE(treeSnapshot(home.dir.path()) == before) << "nothing changed, inside the home or outside";
}

// Each Firefox item alone, on a profile laid out as the browser lays it out: its marker leaves every
// file of the profile and its cache (databases, logs and journals), every other item's stays, and
// the bookmark survives.
TEST(FirefoxClean, EachItemTakesExactlyItsOwnData) {
  // Each Firefox item paired with the marker string firefoxFiles plants in that item's files.
  const std::pair<const char*, const char*> items[] = {
      {"Browsing History", "ffhist-secret"}, {"Download History", "ffdl-secret"}, {"Save Password", "ffpass-secret"},
      {"Form Values", "ffform-secret"},      {"Session", "ffsess-secret"},        {"Cookies", "ffcookie-secret"},
      {"Caches", "ffcache-secret"},
  };
  // A fresh home for each item, so one item's clean cannot hide what another leaves behind.
  for (const auto& [item, marker] : items) {
    SCOPED_TRACE(item);
    Home home(false);
    writeFile(home.applications + "/firefox.desktop", "[Desktop Entry]\nName=Firefox\nType=Application\n");
    firefoxFiles(home.home + "/.mozilla/firefox", home.firefoxProfile(), home.firefoxCache());
    const QString places = home.firefoxProfile() + "/places.sqlite";
    // The browser's last visit still sits in the write-ahead log, held by a connection that
    // stays open through the clean; a place it expired earlier left its bytes in the free space
    // of a page that stays in use.
    sqlite3* browser = nullptr;
    // A connection of the test's own on places.sqlite, standing in for the running browser's.
    ASSERT_EQ(sqlite3_open(places.toUtf8().constData(), &browser), SQLITE_OK);
    // wal_autocheckpoint = 0 keeps the new rows in places.sqlite-wal rather than folding them into
    // the main file; secure_delete = off leaves the bytes of deleted row 10 in the page.
    ASSERT_EQ(sqlite3_exec(browser,
                           "pragma wal_autocheckpoint = 0; pragma secure_delete = off;"
                           "insert into moz_places(id, url, title, foreign_count) "
                           "values (9, 'https://ffhist-secret.example/late', 'ffhist-secret late', 0),"
                           " (10, 'https://ffhist-secret.example/expired', 'ffhist-secret expired', 0);"
                           "delete from moz_places where id = 10;"
                           "insert into moz_historyvisits(place_id, visit_date) values (9, 1700000000000009)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Proves the setup put the marker into the WAL, without which the later check that it is gone
    // would prove nothing.
    ASSERT_TRUE(readAll(places + "-wal").contains("ffhist-secret"));

    // The cleaner is built and run while that connection still holds the WAL open.
    const InternetCleaner cleaner(home.environment());
    const BrowerObjPtr it = itemOf(cleaner.getBrowserArr(), "Firefox", item);
    ASSERT_TRUE(it);
    QString size;
    ToGetDB::Trouble trouble;
    EXPECT_TRUE(cleaner.cleanItem(*it, &size, &trouble)) << trouble.why.toStdString();
    // Closed only after the clean; closing the last connection can checkpoint the WAL, so the
    // marker checks below also cover what closing writes.
    sqlite3_close(browser);
    // Counted items report "0 Item" and measured ones "0 byte"; both forms are accepted because
    // the loop goes through both kinds.
    EXPECT_TRUE(size == "0 Item" || size == "0 byte") << size.toStdString();

    // Every file under the profile and its cache, databases, logs and journals alike, is searched
    // for the marker.
    for (const QString& folder : {home.firefoxProfile(), home.firefoxCache()})
      EXPECT_EQ(filesContaining(folder, marker).join(", ").toStdString(), "") << folder.toStdString();
    // Every other item's marker must still be somewhere in the profile or the cache.
    for (const auto& [other, otherMarker] : items)
      if (std::string_view(other) != item) {
        const QStringList where =
            filesContaining(home.firefoxProfile(), otherMarker) + filesContaining(home.firefoxCache(), otherMarker);
        EXPECT_FALSE(where.isEmpty()) << other << " lost its data";
      }
    // The bookmarked place must survive a history clean.
    EXPECT_EQ(queryInt(places, "select count(*) from moz_bookmarks b join moz_places p on p.id = b.fk "
                               "where p.url = 'https://bookmarked.example/keep'"),
              1);
    // key4.db still starts with the text firefoxFiles wrote.
    EXPECT_TRUE(readAll(home.firefoxProfile() + "/key4.db").startsWith("key4 stays"));
    EXPECT_EQ(queryInt(places, "select count(*) from pragma_integrity_check where integrity_check = 'ok'"), 1);
    // A second scan agrees.
    const BrowerObjPtr again = itemOf(cleaner.getBrowserArr(), "Firefox", item);
    // A fresh scan of the same item must also measure nothing.
    EXPECT_TRUE(again->size == "0 Item" || again->size == "0 byte") << again->size.toStdString();
  }
}

// Opera keeps its passwords, history and form values where Chrome does; each item takes its own.
TEST(OperaClean, PasswordsAndHistoryLeaveTheirFiles) {
  // Home(false) is used, and only opera.desktop is written, so Opera's data comes from this test
  // alone.
  Home home(false);
  writeFile(home.applications + "/opera.desktop", "[Desktop Entry]\nName=Opera\nType=Application\n");
  const QString opera = home.home + "/.config/opera";
  // The checks below expect 5 urls and 2 downloads in this History.
  chromeHistory(opera + "/History", 5, 2);
  makeDatabase(opera + "/Login Data", "chrome-login-data.sql");
  // Two rows, with ?1 making each origin unique, which gives the "2 Items" below.
  insertRows(opera + "/Login Data",
             "insert into logins(origin_url, signon_realm, username_value, password_value, date_created, "
             "blacklisted_by_user, scheme) values ('https://opass-secret.example/' || ?1, 'https://opass-secret.example/',"
             " 'opass-secret-user', x'763130', 1, 0, 0)",
             2);
  makeDatabase(opera + "/Web Data", "chrome-web-data.sql");
  // One autofill value to be cleaned and a credit card that Form Values must keep.
  exec(opera + "/Web Data", "insert into autofill(name, value, value_lower) values ('email', 'oform-secret', 'oform-secret');"
                            "insert into credit_cards(guid, name_on_card) values ('card-1', 'Alice')");
  const InternetCleaner cleaner(home.environment());
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  const BrowerObjPtr forms = itemOf(found, "Opera", "Form Values");
  ASSERT_TRUE(forms);
  // The count is written as "<n> Items" even for 1.
  EXPECT_EQ(forms->size, "1 Items");
  const BrowerObjPtr passwords = itemOf(found, "Opera", "Save Password");
  const BrowerObjPtr history = itemOf(found, "Opera", "Browsing History");
  ASSERT_TRUE(passwords && history);
  EXPECT_EQ(passwords->size, "2 Items");
  EXPECT_EQ(history->size, "5 Items");

  QString size;
  // cleanItem is called here without a Trouble.
  ASSERT_TRUE(cleaner.cleanItem(*passwords, &size));
  EXPECT_EQ(filesContaining(opera, "opass-secret").join(", ").toStdString(), "");
  // Passwords are cleaned first, and the History database keeps all of its urls.
  EXPECT_EQ(queryInt(opera + "/History", "select count(*) from urls"), 5) << "history is another item";
  ASSERT_TRUE(cleaner.cleanItem(*history, &size));
  // After the history clean, no file under the Opera folder holds these strings.
  EXPECT_EQ(filesContaining(opera, "secret.example").join(", ").toStdString(), "");
  EXPECT_EQ(filesContaining(opera, "secret term").join(", ").toStdString(), "");
  // The downloads in the same History database stay.
  EXPECT_EQ(queryInt(opera + "/History", "select count(*) from downloads"), 2) << "downloads are another item";
  ASSERT_TRUE(cleaner.cleanItem(*forms, &size));
  // After a clean the count reads "0 Item".
  EXPECT_EQ(size, "0 Item");
  EXPECT_EQ(filesContaining(opera, "oform-secret").join(", ").toStdString(), "");
  // The credit card row stays in Web Data.
  EXPECT_EQ(queryInt(opera + "/Web Data", "select count(*) from credit_cards"), 1);
}

// A profile left behind by running the browser with sudo: root's, mode 0700. Nothing in it can be
// measured or cleaned with the user's rights, and every item says so rather than "0 Item".
TEST(BrowserClean, AProfileTheUserCannotOpenFailsWithItsReason) {
  // chown to root needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Home home;
  giveHomeToNobody(home);
  // home.chrome("") ends with a slash, so chopped(1) names the Chrome profile folder itself.
  for (const QString& folder : {home.firefoxProfile(), home.chrome("").chopped(1)}) {
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  }
  InternetCleaner::Environment env = home.environment();
  bool known = false;
  // The cleaner acts with kNobody's rights, which cannot open folders owned by root with mode
  // 0700; known reports whether that user was found.
  env.user = SafeFs::UserRights::of(kNobody, &known);
  ASSERT_TRUE(known);
  const InternetCleaner cleaner(env);
  const QList<BrowerObjPtr> found = cleaner.getBrowserArr();
  int checked = 0;
  for (const BrowerObjPtr& b : found)
    for (const BrowerObjPtr& item : b->chrArr) {
      // Chrome's cache lives outside its profile folder and stays reachable.
      if (b->browserKey == "Google Chrome" && item->name == "Caches") continue;
      // Each checked item must read "Cannot be read" and fail its clean with "Permission denied"
      // and an empty size.
      SCOPED_TRACE(b->name.toStdString() + ": " + item->name.toStdString());
      ++checked;
      EXPECT_EQ(item->size, "Cannot be read");
      EXPECT_TRUE(item->leftAloneWhy.contains("cannot be opened")) << item->leftAloneWhy.toStdString();
      QString size;
      ToGetDB::Trouble trouble;
      EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble));
      EXPECT_TRUE(size.isEmpty());
      EXPECT_TRUE(trouble.why.contains("Permission denied")) << trouble.why.toStdString();
      EXPECT_FALSE(trouble.inUse) << "closing the browser would not help";
    }
  // 13 items: Firefox's 7 and Chrome's 7 less the skipped Caches.
  EXPECT_EQ(checked, 13);
  // The 120 urls the home's Chrome History holds are still there.
  EXPECT_EQ(queryInt(home.chrome("History"), "select count(*) from urls"), 120);
  // Firefox's logins.json is still there.
  EXPECT_TRUE(QFile::exists(home.firefoxProfile() + "/logins.json"));
}

// A folder mounted inside a browser's cache (here a bind mount of a folder on the same device) is
// never entered by the removal: the mount and what it shows stay, and the item says it was not
// cleaned.
TEST(BrowserClean, AMountInsideACacheIsKept) {
  // mount and umount2 need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Home home;
  // The mounted folder lies outside the cache, so it can be read after the clean.
  const QString source = home.dir.path() + "/mounted";
  writeFile(source + "/precious.txt", "keep me");
  const QString mountPoint = home.firefoxCache() + "/cache2/mnt";
  ASSERT_TRUE(QDir().mkpath(mountPoint));
  // A bind mount of that folder into Firefox's cache2.
  ASSERT_EQ(::mount(QFile::encodeName(source).constData(), QFile::encodeName(mountPoint).constData(), nullptr,
                    MS_BIND, nullptr),
            0)
      << std::strerror(errno);
  // Detaches the mount in its destructor, so the mount goes even when an ASSERT leaves the test
  // early; MNT_DETACH lets that happen while the mount is busy.
  struct Unmount {
    QByteArray path;
    ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(mountPoint)};

  const InternetCleaner cleaner(home.environment());
  const BrowerObjPtr caches = itemOf(cleaner.getBrowserArr(), "Firefox", "Caches");
  ASSERT_TRUE(caches);
  QString size;
  ToGetDB::Trouble trouble;
  // The item reports failure because of the mount, and the reason names it.
  EXPECT_FALSE(cleaner.cleanItem(*caches, &size, &trouble));
  EXPECT_TRUE(trouble.why.contains("mount")) << trouble.why.toStdString();
  EXPECT_FALSE(trouble.inUse);
  EXPECT_EQ(readAll(mountPoint + "/precious.txt"), "keep me");
  EXPECT_EQ(readAll(source + "/precious.txt"), "keep me");
  // A failed item still removes the rest of its cache.
  EXPECT_FALSE(QFile::exists(home.firefoxCache() + "/cache2/entries/ABCDEF")) << "the rest of the cache goes";
  EXPECT_FALSE(QFile::exists(home.firefoxCache() + "/startupCache"));
  // The mount itself is still listed for this process.
  EXPECT_TRUE(readAll(QStringLiteral("/proc/self/mountinfo")).contains(QFile::encodeName(mountPoint)));
}

// The Chrome profile "Local State" names is that profile or nothing: a name that leads out of the
// data folder, a profile that is missing or a link, and a "Local State" that cannot be read each
// fail every Chrome item with the reason and touch nothing.
TEST(ChromeProfiles, ANamedProfileThatCannotBeReachedFailsEveryItem) {
  // setup: what else is there. A "Profile 1" that is a link, a whole "Profile 1" (so that a name
  // cut short or read otherwise would reach it), a file "Last Version" beside the profiles, or a
  // "Local State" that is a link to a file naming "Profile 1".
  enum Setup { None, ProfileLink, SecondProfile, LastVersionFile, LocalStateLink };
  // One case: the bytes written as "Local State", what else is set up beside it, and a text that
  // both the item's reason and the clean's reason must contain.
  struct Case {
    const char* name;
    QByteArray localState;
    Setup setup;
    const char* why;
  };
  const Case cases[] = {
      {"a name leading out", R"({"profile":{"last_used":"../../elsewhere"}})", None, "lies outside"},
      {"the data folder's parent", R"({"profile":{"last_used":".."}})", None, "lies outside"},
      {"the data folder itself", R"({"profile":{"last_used":"."}})", None, "lies outside"},
      {"a missing profile", R"({"profile":{"last_used":"Profile 7"}})", None, "is missing"},
      {"a profile that is a link", R"({"profile":{"last_used":"Profile 1"}})", ProfileLink, "is a link"},
      {"a Local State that is no JSON", "{\"profile\":", None, "which profile is in use is unknown"},
      {"a name cut by a NUL", R"({"profile":{"last_used":"Profile 1\u0000x"}})", SecondProfile, "control characters"},
      {"a name with a line ending", R"({"profile":{"last_used":"Profile 1\n"}})", SecondProfile, "control characters"},
      {"a file named as the profile", R"({"profile":{"last_used":"Last Version"}})", LastVersionFile, "is not a folder"},
      {"a Local State reached through a link", "", LocalStateLink, "is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    const QString data = home.home + "/.config/google-chrome";
    // "Local State" is a link to a file outside the data folder; Profile 1 is copied in below, so
    // following the link would lead to a real profile.
    if (c.setup == LocalStateLink) {
      writeFile(home.home + "/elsewhere/state", R"({"profile":{"last_used":"Profile 1"}})");
      ASSERT_TRUE(QFile::link(home.home + "/elsewhere/state", data + "/Local State"));
    } else {
      writeFile(data + "/Local State", c.localState);
    }
    if (c.setup == ProfileLink) {
      ASSERT_TRUE(QDir().mkpath(home.dir.path() + "/outside"));
      // Profile 1 is a link to an empty folder outside the home.
      ASSERT_TRUE(QFile::link(home.dir.path() + "/outside", data + "/Profile 1"));
    }
    if (c.setup == SecondProfile || c.setup == LocalStateLink)
      std::filesystem::copy(QFile::encodeName(data + "/Default").toStdString(),
                            QFile::encodeName(data + "/Profile 1").toStdString(), std::filesystem::copy_options::recursive);
    if (c.setup == LastVersionFile) writeFile(data + "/Last Version", "156.0.0.0");
    // Taken after all setup, so only what the cleaner does could change it.
    const QMap<QString, QByteArray> before = treeSnapshot(home.dir.path());
    const InternetCleaner cleaner(home.environment());
    int items = 0;
    for (const BrowerObjPtr& b : cleaner.getBrowserArr())
      if (b->browserKey == "Google Chrome") {
        // No profile is named as the one cleaned.
        EXPECT_EQ(b->profileNote.toStdString(), "");
        for (const BrowerObjPtr& item : b->chrArr) {
          SCOPED_TRACE(item->name.toStdString());
          ++items;
          EXPECT_TRUE(item->leftAloneWhy.contains(c.why)) << item->leftAloneWhy.toStdString();
          QString size;
          ToGetDB::Trouble trouble;
          EXPECT_FALSE(cleaner.cleanItem(*item, &size, &trouble));
          EXPECT_TRUE(trouble.why.contains(c.why)) << trouble.why.toStdString();
        }
      }
    // Chrome's 7 items were all checked; without this count a browser that was not found would
    // pass the loop unchecked.
    EXPECT_EQ(items, 7);
    EXPECT_TRUE(treeSnapshot(home.dir.path()) == before);
  }
}

// Firefox starts with the profile its install names (else the Default=1 one): that one is named
// as the one cleaned, with how many others profiles.ini lists are left.
TEST(FirefoxProfiles, TheProfileCleanedIsNamedWithTheOthersLeft) {
  // before is each Firefox browser's profileNote after the scan; after is what
  // profileNote("Firefox", true) returns.
  struct Case {
    const char* name;
    QByteArray profilesIni;
    QByteArray installsIni;
    const char* before;
    const char* after;
  };
  // Two profiles: a1b2.default, named "default" and marked Default=1, and k3x9.default-release,
  // named "work".
  const QByteArray two = "[Profile1]\nName=default\nIsRelative=1\nPath=a1b2.default\nDefault=1\n\n"
                         "[Profile0]\nName=work\nIsRelative=1\nPath=k3x9.default-release\n\n";
  // The notes use each profile's Name from profiles.ini, not its folder; with a single profile
  // both notes are empty.
  const Case cases[] = {
      {"the install's profile", two + "[Install4F96D1932A9F858E]\nDefault=k3x9.default-release\nLocked=1\n", "",
       "Cleans work; 1 other profile is left as it is.", "work cleaned; 1 other profile left as it is"},
      {"installs.ini alone", two, "[4F96D1932A9F858E]\nDefault=k3x9.default-release\nLocked=1\n",
       "Cleans work; 1 other profile is left as it is.", "work cleaned; 1 other profile left as it is"},
      {"the Default=1 profile", two, "", "Cleans default; 1 other profile is left as it is.",
       "default cleaned; 1 other profile left as it is"},
      {"a single profile", "[Profile0]\nName=work\nIsRelative=1\nPath=k3x9.default-release\nDefault=1\n", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    writeFile(home.home + "/.mozilla/firefox/profiles.ini", c.profilesIni);
    // installs.ini is written only for the cases that give one.
    if (!c.installsIni.isEmpty()) writeFile(home.home + "/.mozilla/firefox/installs.ini", c.installsIni);
    const InternetCleaner cleaner(home.environment());
    for (const BrowerObjPtr& b : cleaner.getBrowserArr())
      if (b->browserKey == "Firefox") {
        EXPECT_EQ(b->profileNote.toStdString(), c.before);
      }
    EXPECT_EQ(cleaner.profileNote("Firefox", true).toStdString(), c.after);
  }
}

// Chrome keeps the logins of the account it is signed in with in a store of their own: Save
// Password counts and empties both.
TEST(ChromeClean, SavePasswordEmptiesEveryStoreOfLogins) {
  Home home;
  // A second logins database beside "Login Data" in the Chrome profile.
  const QString account = home.chrome("Login Data For Account");
  makeDatabase(account, QStringLiteral("chrome-login-data.sql"));
  // Three rows, each made unique through ?1.
  insertRows(account,
             "insert into logins(origin_url, signon_realm, username_value, password_value, date_created, "
             "blacklisted_by_user, scheme) values ('https://account.example/' || ?1, 'https://account.example/', "
             "'signed-in-login-' || ?1, x'763130', 1, 0, 0)",
             3);
  const InternetCleaner cleaner(home.environment());
  BrowerObjPtr item;
  for (const BrowerObjPtr& b : cleaner.getBrowserArr())
    if (b->browserKey == "Google Chrome")
      for (const BrowerObjPtr& i : b->chrArr)
        if (i->name == "Save Password") item = i;
  ASSERT_TRUE(item);
  // 5 Items: the 3 rows of the account store and the 2 the home's "Login Data" holds.
  EXPECT_EQ(item->size, "5 Items");
  QString size;
  ToGetDB::Trouble trouble;
  EXPECT_TRUE(cleaner.cleanItem(*item, &size, &trouble)) << trouble.why.toStdString();
  EXPECT_EQ(queryInt(account, "select count(*) from logins"), 0);
  // The clean also empties the home's "Login Data".
  EXPECT_EQ(queryInt(home.chrome("Login Data"), "select count(*) from logins"), 0);
  // The raw bytes of the file are searched, so no deleted login may linger in free pages either.
  EXPECT_FALSE(readAll(account).contains("signed-in-login")) << "no copy of a deleted login";
}
