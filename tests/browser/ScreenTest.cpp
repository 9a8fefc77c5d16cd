/*
 * Drives the browser-cleaning screen end to end against a fixture home, with fake browser
 * processes standing in for running browsers. Screen gives the controller its services: the
 * environment comes from Home, and running applications are the user's processes cut down to the
 * numbers a test put in browsers. Closing goes through RunningApplications::terminateAll, and each
 * URL the screen opens is recorded rather than launched. A test scans, waits for the off-thread
 * work, ticks rows with selectBrower, cleans, then reads the dialogs, the row texts and the SQLite
 * files. Dialogs run non-blocking, so their buttons can be clicked from the test.
 */
#include "BrowerImageAndTextCell.h"
#include "BrowserFixture.h"
#include "BrowserListModel.h"
#include "CommUti.h"
#include "InternetViewController.h"
#include "ScreenTestSupport.h"
#include "TextImageButton.h"
#include "TCImageButton.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BrowserFixture;

namespace {

// The lambdas capture this and read home, browsers and opened when called, so changes a test makes
// after construction still reach the screen.
struct Screen {
  Home home;
  InternetViewController vc;
  // Empty at first, so no real process of the test user ever reaches the screen; a test adds each
  // fake browser it wants seen.
  QList<pid_t> browsers;  // the processes the screen may see
  // Every URL the screen asked to open, kept in order.
  QList<QUrl> opened;

  // With false the home holds no browser data, which leaves the scan with an empty list.
  explicit Screen(bool withBrowsers = true) : home(withBrowsers) {
    vc.resize(720, 600);
    InternetViewController::Services s;
    s.environment = [this] { return home.environment(); };
    // Takes the user's full process list, then keeps only the processes a test added to browsers.
    s.runningApplications = [this] {
      QList<RunningApplicationPtr> out;
      for (const RunningApplicationPtr& a : RunningApplications::list(::getuid()))
        if (browsers.contains(a->processIdentifier())) out << a;
      return out;
    };
    s.closeApplications = [](const QList<RunningApplicationPtr>& apps) {
      return RunningApplications::terminateAll(apps, 30000);
    };
    s.openUrl = [this](const QUrl& u) {
      opened << u;
      return true;
    };
    // Set before any scan, because checkOpenBrower already calls these services.
    vc.setServicesForTesting(s);
  }

  void scan() {
    vc.checkOpenBrower();
    // The wait needs both conditions, so later steps never run while the screen still works. A
    // failed ASSERT here returns only from scan, which is why callers that must stop wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(ScreenTest::waitFor([this] { return vc.page() == InternetViewController::Page::Lists && !vc.isBusy(); }));
  }
  // Finds a scanned browser by its shown name; null when it is absent.
  BrowerObjPtr browser(const QString& name) const {
    for (const BrowerObjPtr& b : vc.browserArr())
      if (b->name == name) return b;
    return nullptr;
  }
  // Gives -1 for an unknown name, because indexOf of the null lookup finds no row.
  int row(const QString& name) const { return int(vc.browserArr().indexOf(browser(name))); }
  // Position of the named item within the browser's items, or -1 when there is none.
  int itemRow(const BrowerObjPtr& b, const QString& item) const {
    for (int i = 0; i < b->chrArr.size(); ++i)
      if (b->chrArr[i]->name == item) return i;
    return -1;
  }
  // Shows the browser on the left first, because a row of the right table counts within the items
  // of the browser chosen there.
  void tickItem(const QString& browserName, const QString& item) {
    vc.selectLeftRow(row(browserName));
    vc.selectBrower(vc.rightTableView(), itemRow(browser(browserName), item));
  }
  // Waits only until the screen is not busy. Tests that expect a close question call
  // cleanButtonAction and answer the dialog themselves.
  void clean() {
    vc.cleanButtonAction();
    ASSERT_TRUE(ScreenTest::waitFor([this] { return !vc.isBusy(); }));
  }
};

}  // namespace

TEST(BrowserScreen, ScanListsTheBrowsersWithTheFirstChosen) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  // Before any scan, only the start page's scan view shows and the clean button stays hidden.
  EXPECT_EQ(s.vc.page(), InternetViewController::Page::Start);
  EXPECT_TRUE(s.vc.scanView()->isVisibleTo(&s.vc));
  EXPECT_FALSE(s.vc.cleanButton()->isVisibleTo(&s.vc));
  s.vc.checkOpenBrower();
  // The page turns to Scanning at once because the search runs on another thread; its result
  // arrives later.
  EXPECT_EQ(s.vc.page(), InternetViewController::Page::Scanning) << "the search runs off the GUI thread";
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.vc.page() == InternetViewController::Page::Lists; }));
  // With no browser process added, the scan goes ahead without asking to close anything.
  EXPECT_FALSE(s.vc.closeBroVC()) << "no browser runs: no question";
  ASSERT_EQ(s.vc.browserArr().size(), 2);
  EXPECT_EQ(s.vc.leftModel()->rowCount(), 2);
  // The first browser is chosen on the left, and no item is chosen on the right (-1).
  EXPECT_EQ(s.vc.leftTableView()->rowNum(), 0);
  EXPECT_EQ(s.vc.rightTableView()->rowNum(), -1);
  EXPECT_EQ(s.vc.nameLabel()->text(), s.vc.browserArr()[0]->name);
  // The chosen browser shows seven items, the same count the tri-state test walks through.
  EXPECT_EQ(s.vc.rightModel()->rowCount(), 7);
  EXPECT_TRUE(s.vc.cleanButton()->buttonEnabled());
  EXPECT_TRUE(s.vc.backHomeButton()->isVisibleTo(&s.vc));

  s.vc.selectLeftRow(s.row("Google Chrome"));
  EXPECT_EQ(s.vc.nameLabel()->text(), "Google Chrome");
  const QModelIndex size = s.vc.rightModel()->index(s.itemRow(s.browser("Google Chrome"), "Browsing History"),
                                                    BrowserListModel::kSize);
  // 120 matches the rows of the fixture's Chrome history, which later tests count in the urls
  // table.
  EXPECT_EQ(size.data(BrowserListModel::kTitleRole).toString(), "120 Items");
  s.vc.selectRightRow(2);
  EXPECT_EQ(s.vc.rightTableView()->rowNum(), 2);

  // Going back home hides the detail view and returns to the start page.
  s.vc.backHomeButtonAction();
  EXPECT_EQ(s.vc.page(), InternetViewController::Page::Start);
  EXPECT_FALSE(s.vc.detailView()->isVisibleTo(&s.vc));
  s.vc.aboutButtonAction();
  // About opens the user guide through the openUrl service, so it is recorded here, not launched.
  EXPECT_EQ(s.opened, QList<QUrl>{QUrl("UserGuide/browser-cleaner.html")});
}

TEST(BrowserScreen, NoBrowserSaysSoInsteadOfEmptyLists) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s(false);
  // Stops the test here if scan's own assertion failed.
  ASSERT_NO_FATAL_FAILURE(s.scan());
  EXPECT_TRUE(s.vc.browserArr().isEmpty());
  EXPECT_TRUE(s.vc.noBrowserLabel()->isVisibleTo(&s.vc));
  EXPECT_FALSE(s.vc.leftTableView()->isVisibleTo(&s.vc));
  // With no browser there is nothing to tick, so clean stays disabled.
  EXPECT_FALSE(s.vc.cleanButton()->buttonEnabled());
}

TEST(BrowserScreen, TriStateTicking) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  s.scan();
  const BrowerObjPtr chrome = s.browser("Google Chrome");
  const BrowerObjPtr firefox = s.browser("Firefox ESR");
  const int chromeRow = s.row("Google Chrome");
  s.vc.selectLeftRow(chromeRow);
  // isSelect is 0 for unticked, 1 for ticked and 2 for partly ticked. The list holds Chrome's
  // value followed by its seven items, eight in all.
  auto states = [&] {
    QList<int> out{chrome->isSelect};
    for (const BrowerObjPtr& i : chrome->chrArr) out << i->isSelect;
    return out;
  };
  s.vc.selectBrower(s.vc.leftTableView(), chromeRow);  // ticked → unticked, items with it
  EXPECT_EQ(states(), QList<int>(8, 0));
  // Ticking item 0 of an unticked browser makes the browser partly ticked (2).
  s.vc.selectBrower(s.vc.rightTableView(), 0);
  EXPECT_EQ(chrome->isSelect, 2) << "one item of an unticked browser: partly ticked";
  // Rows 1 to 6 complete all seven items, so the browser itself turns ticked.
  for (int r = 1; r < 7; ++r) s.vc.selectBrower(s.vc.rightTableView(), r);
  EXPECT_EQ(states(), QList<int>(8, 1)) << "every item ticked: the browser is ticked";
  // Unticking item 3 drops the browser back to partly ticked.
  s.vc.selectBrower(s.vc.rightTableView(), 3);
  EXPECT_EQ(chrome->isSelect, 2);
  s.vc.selectBrower(s.vc.leftTableView(), chromeRow);
  EXPECT_EQ(states(), QList<int>(8, 1)) << "clicking a partly ticked browser ticks all";
  // A fully ticked browser shows the checkbox_yes image in the left list.
  EXPECT_EQ(s.vc.leftModel()->index(chromeRow, 0).data(BrowserListModel::kImageRole).toString(), "checkbox_yes");
  s.vc.selectBrower(s.vc.rightTableView(), 40);  // below the items: ignored
  // Row 40 lies past the seven items, so the browser keeps its full tick (1).
  EXPECT_EQ(chrome->isSelect, 1);

  // Unticks Chrome, then Firefox, so no browser is ticked at all.
  s.vc.selectBrower(s.vc.leftTableView(), chromeRow);
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Firefox ESR"));
  EXPECT_EQ(firefox->isSelect, 0);
  EXPECT_FALSE(s.vc.cleanButton()->buttonEnabled()) << "nothing ticked, nothing to clean";
  s.tickItem("Firefox ESR", "Cookies");
  // A partly ticked browser shows checkbox_election, unlike checkbox_yes for a full tick.
  EXPECT_EQ(s.vc.leftModel()->index(s.row("Firefox ESR"), 0).data(BrowserListModel::kImageRole).toString(),
            "checkbox_election");
  EXPECT_TRUE(s.vc.cleanButton()->buttonEnabled());
}

TEST(BrowserScreen, ARunningBrowserIsClosedOnlyAfterClose) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  // Runs on the fixture's Firefox profile and is added to browsers, so the screen sees it as
  // running.
  FakeBrowser firefox(QStringLiteral("firefox-esr"), s.home.firefoxProfile());
  s.browsers << firefox.pid();

  // The scan first asks to close the running browser, before any search.
  s.vc.checkOpenBrower();
  ASSERT_TRUE(s.vc.closeBroVC());
  EXPECT_TRUE(s.vc.closeBroVC()->noteLabel()->text().contains("Firefox"));
  s.vc.closeBroVC()->cancelButton()->click();
  // Lets queued events run so the Cancel reaches the controller.
  QTest::qWait(50);
  EXPECT_EQ(s.vc.page(), InternetViewController::Page::Start) << "Cancel leaves the start page up";
  EXPECT_FALSE(s.vc.isClose());
  // Cancel leaves the process running and isClose false.
  EXPECT_FALSE(firefox.ended());

  s.vc.checkOpenBrower();
  ASSERT_TRUE(s.vc.closeBroVC());
  // Close sets isClose, ends the process and lets the scan reach the lists.
  s.vc.closeBroVC()->closeButton()->click();
  EXPECT_TRUE(s.vc.isClose());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.vc.page() == InternetViewController::Page::Lists; }));
  EXPECT_TRUE(ScreenTest::waitFor([&] { return firefox.ended(); }));
  // Both browsers are still listed after one was closed.
  EXPECT_EQ(s.vc.browserArr().size(), 2);
}

TEST(BrowserScreen, CleanAsksOnlyForTheTickedBrowsersThatRun) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  s.scan();
  // Started after the scan on Chrome's real data folder, so it holds what the clean would touch.
  FakeBrowser chrome(QStringLiteral("chrome"), s.home.home + "/.config/google-chrome");
  s.browsers << chrome.pid();
  // Chrome starts ticked, so this click unticks it, and with Chrome unticked the clean asks
  // nothing.
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Google Chrome"));  // Chrome unticked: no question
  s.clean();
  EXPECT_FALSE(s.vc.closeBroVC());
  EXPECT_FALSE(chrome.ended());
  // Dismisses the end dialog before the next clean.
  s.vc.cleanerEndVC()->closeWindow();

  // Ticks Chrome again, so now the clean must ask.
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Google Chrome"));
  s.vc.cleanButtonAction();
  ASSERT_TRUE(s.vc.closeBroVC());
  s.vc.closeBroVC()->cancelButton()->click();
  QTest::qWait(50);
  // Cancel at the question leaves all 120 history rows.
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 120) << "Cancel cleans nothing";
  s.vc.cleanButtonAction();
  // Answering Close ends Chrome, and then the clean empties its history.
  s.vc.closeBroVC()->closeButton()->click();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !s.vc.isBusy() && s.vc.cleanerEndVC(); }));
  EXPECT_TRUE(ScreenTest::waitFor([&] { return chrome.ended(); }));
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 0);
}

// A browser that runs on another folder holds nothing the clean works on: nobody is asked to close
// it, the clean goes on, and it runs on.
TEST(BrowserScreen, CloseEndsOnlyABrowserThatHoldsTheProfile) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  s.scan();
  // A folder apart from Chrome's data folder, so neither fake browser holds a profile the clean
  // uses.
  const QString other = s.home.home + "/.config/chrome-testing";
  ASSERT_TRUE(QDir().mkpath(other));
  FakeBrowser chrome(QStringLiteral("chrome"), other);
  FakeBrowser firefox(QStringLiteral("firefox"), other);
  s.browsers << chrome.pid() << firefox.pid();
  // The clean needs no question here and must finish on its own.
  s.clean();
  EXPECT_FALSE(s.vc.closeBroVC());
  ASSERT_TRUE(s.vc.cleanerEndVC());
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 0);
  EXPECT_FALSE(chrome.ended());
  // Neither browser is ended, because neither holds the profile being cleaned.
  EXPECT_FALSE(firefox.ended());
}

// Chromium serving Chrome's folder is no "chrome" by its program name, but it holds Chrome's
// profile lock: the screen asks to close Chrome by that lock and closes the process holding it. A
// profile held by a process the screen cannot close stays in use as a whole.
TEST(BrowserScreen, AHeldProfileNamesItsBrowserWhateverRunsIt) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  FakeBrowser chromium(QStringLiteral("chromium"), s.home.home + "/.config/google-chrome");
  s.browsers << chromium.pid();
  const QByteArray lock = QFile::encodeName(s.home.home + "/.config/google-chrome/SingletonLock");
  // Replaces Chrome's SingletonLock with a link to "host-pid" for the given process. The old link
  // is removed first because symlink fails on an existing name. A failed ASSERT returns only from
  // this lambda.
  const auto holdBy = [&](pid_t pid) {
    ::unlink(lock.constData());
    ASSERT_EQ(::symlink(QStringLiteral("%1-%2").arg(ProfileLock::hostName()).arg(pid).toLocal8Bit().constData(),
                        lock.constData()),
              0);
  };
  holdBy(chromium.pid());

  // The chromium process holds Chrome's lock, so the scan asks to close Google Chrome even though
  // the program's name is not chrome.
  s.vc.checkOpenBrower();
  ASSERT_TRUE(s.vc.closeBroVC());
  EXPECT_TRUE(s.vc.closeBroVC()->noteLabel()->text().startsWith("Google Chrome is running"))
      << s.vc.closeBroVC()->noteLabel()->text().toStdString();
  s.vc.closeBroVC()->closeButton()->click();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.vc.page() == InternetViewController::Page::Lists && !s.vc.isBusy(); }));
  // The process is ended because it holds the lock, not because of its name.
  EXPECT_TRUE(chromium.ended());
  // The link a killed browser leaves behind holds nothing.
  const BrowerObjPtr chrome = s.browser("Google Chrome");
  // The lock link left by the ended process does not mark the items in use, so the history count
  // is still read.
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Browsing History")]->size, "120 Items");

  // Not added to browsers, so the services' list lacks it and the screen cannot close it.
  FakeBrowser hidden(QStringLiteral("chrome"), s.home.home + "/.config/google-chrome");
  holdBy(hidden.pid());  // a browser the user's list does not show
  // Cleaning asks again because the lock now names a running process.
  s.vc.cleanButtonAction();
  ASSERT_TRUE(s.vc.closeBroVC());
  EXPECT_TRUE(s.vc.closeBroVC()->noteLabel()->text().startsWith("Google Chrome is running"));
  s.vc.closeBroVC()->closeButton()->click();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !s.vc.isBusy() && s.vc.cleanerEndVC(); }));
  // The profile's holder survived Close, so the end dialog sends the user to close the browser.
  EXPECT_EQ(s.vc.cleanerEndVC()->textLabel()->text(), "They are in use. Close the browser and try again:");
  // The list names every item of the held profile, cut short with a count of the rest.
  EXPECT_TRUE(s.vc.cleanerEndVC()->listLabel()->text().endsWith("… and 2 more"))
      << "every item of the held profile: " << s.vc.cleanerEndVC()->listLabel()->text().toStdString();
  for (const BrowerObjPtr& item : chrome->chrArr) EXPECT_EQ(item->size, "In use") << item->name.toStdString();
  // Nothing in the held profile was touched.
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 120);
  EXPECT_TRUE(QFile::exists(s.home.chrome("Sessions")));
  // Firefox's profile is not held, so its history is still cleaned.
  EXPECT_EQ(queryInt(s.home.firefoxProfile() + "/places.sqlite", "select count(*) from moz_historyvisits"), 0)
      << "the browser that is not held is cleaned";
}

TEST(BrowserScreen, CleanRemovesTheTickedDataAndShowsTheEnd) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  s.scan();
  const BrowerObjPtr chrome = s.browser("Google Chrome");
  const BrowerObjPtr firefox = s.browser("Firefox ESR");
  // Unticks all of Firefox.
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Firefox ESR"));  // Firefox left alone
  s.vc.selectLeftRow(s.row("Google Chrome"));
  // Unticks Chrome's caches; Chrome's other items stay ticked.
  s.vc.selectBrower(s.vc.rightTableView(), s.itemRow(chrome, "Caches"));  // and Chrome's caches
  s.clean();

  ASSERT_TRUE(s.vc.cleanerEndVC());
  EXPECT_EQ(s.vc.cleanerEndVC()->titleLabel()->text(), "Cleaning complete");
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 0);
  EXPECT_EQ(queryInt(s.home.chrome("Login Data"), "select count(*) from logins"), 0);
  EXPECT_EQ(queryInt(s.home.chrome("Web Data"), "select count(*) from autofill"), 0);
  // The credit card row remains, so the ticked items do not empty that table.
  EXPECT_EQ(queryInt(s.home.chrome("Web Data"), "select count(*) from credit_cards"), 1);
  EXPECT_TRUE(QFile::exists(s.home.chromeCache() + "/Cache_Data/f_000001"));
  // Firefox's files stay as they were, because it was unticked.
  EXPECT_TRUE(QFile::exists(s.home.firefoxProfile() + "/cookies.sqlite"));
  EXPECT_EQ(queryInt(s.home.firefoxProfile() + "/places.sqlite", "select count(*) from moz_historyvisits"), 4);

  // After a clean the sizes are read again: emptied items show zero counts, and the untouched
  // caches keep their measured size.
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Browsing History")]->size, "0 Item");
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Session")]->size, "0 byte");
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Caches")]->size, "4.02 KB");
  // A full success unticks every browser and item, which disables clean.
  EXPECT_EQ(chrome->isSelect, 0);
  for (const BrowerObjPtr& i : chrome->chrArr) EXPECT_EQ(i->isSelect, 0);
  EXPECT_EQ(firefox->isSelect, 0);
  EXPECT_FALSE(s.vc.cleanButton()->buttonEnabled());
  // The screen takes clicks again once the clean is over.
  EXPECT_TRUE(s.vc.isCanClick());
  s.vc.cleanerEndVC()->closeButton()->click();
}

TEST(BrowserScreen, AFailureIsShownAndLeftTicked) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  s.scan();
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Firefox ESR"));
  // A program we cannot close holds Chrome's history (say, a second copy under another user).
  sqlite3* holder = nullptr;
  // Opens Chrome's history and keeps an exclusive lock on it through the clean; the lock is freed
  // only by the close below.
  sqlite3_open(s.home.chrome("History").toUtf8().constData(), &holder);
  sqlite3_exec(holder, "pragma locking_mode = exclusive; begin exclusive; select 1 from urls", nullptr, nullptr,
               nullptr);
  s.clean();
  sqlite3_close(holder);

  ASSERT_TRUE(s.vc.cleanerEndVC());
  EXPECT_EQ(s.vc.cleanerEndVC()->titleLabel()->text(), "Some items were not cleaned");
  const BrowerObjPtr chrome = s.browser("Google Chrome");
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 120);
  const BrowerObjPtr history = chrome->chrArr[s.itemRow(chrome, "Browsing History")];
  // The failed item shows "In use", not a count.
  EXPECT_EQ(history->size, "In use") << "a failure is never shown as 0 Item";
  EXPECT_TRUE(history->leftAloneWhy.contains("in use")) << history->leftAloneWhy.toStdString();
  EXPECT_TRUE(history->cleanFailed);
  // Only a running program's hold sends the user to close the browser.
  EXPECT_EQ(s.vc.cleanerEndVC()->textLabel()->text(), "They are in use. Close the browser and try again:");
  // Download History is listed too, since it lives in the same locked file.
  EXPECT_EQ(s.vc.cleanerEndVC()->listLabel()->text(),
            "Google Chrome: Browsing History\nGoogle Chrome: Download History");
  // Failed items stay ticked, leaving Chrome partly ticked (2) and clean enabled, so the user can
  // try again.
  EXPECT_EQ(history->isSelect, 1);
  EXPECT_EQ(chrome->isSelect, 2);
  EXPECT_TRUE(s.vc.cleanButton()->buttonEnabled());
  // Downloads share that file: held too. Everything else went.
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Save Password")]->size, "0 Item");
  EXPECT_FALSE(QFile::exists(s.home.chrome("Sessions")));
}

// A profile folder reached through a link is left alone, and the screen says so instead of showing
// nothing to clean and then a success.
TEST(BrowserScreen, ALinkedProfileIsLeftAloneAndSaidSo) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  // chrome("") gives the profile path with a trailing slash; chopped(1) drops it to name the
  // folder itself.
  const QString profile = s.home.chrome("");
  const QString real = s.home.home + "/elsewhere";
  // Moves the real folder away and puts a link in its place.
  ASSERT_TRUE(QDir().rename(profile.chopped(1), real));
  ASSERT_TRUE(QFile::link(real, profile.chopped(1)));
  s.scan();
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Firefox ESR"));
  const BrowerObjPtr chrome = s.browser("Google Chrome");
  // The row says "Left alone" straight after the scan, before any clean.
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Browsing History")]->size, "Left alone");
  s.clean();

  ASSERT_TRUE(s.vc.cleanerEndVC());
  EXPECT_EQ(s.vc.cleanerEndVC()->titleLabel()->text(), "Some items were not cleaned");
  ASSERT_TRUE(s.vc.cleanerEndVC()->listLabel());
  const QString list = s.vc.cleanerEndVC()->listLabel()->text();
  // The reason names the linked path.
  EXPECT_TRUE(list.contains("Google Chrome: Browsing History (" + profile.chopped(1) +
                            " is a link: what it leads to is left alone)"))
      << list.toStdString();
  EXPECT_FALSE(list.contains("in use"));
  // A link is no hold, so the end uses the plain failure text instead of asking to close the
  // browser.
  EXPECT_EQ(s.vc.cleanerEndVC()->textLabel()->text(), "These items could not be cleaned:");
  // The data behind the link is untouched.
  EXPECT_EQ(queryInt(real + "/History", "select count(*) from urls"), 120);
  // The row says why, before and after the clean.
  s.vc.selectLeftRow(s.row("Google Chrome"));
  s.vc.selectRightRow(s.itemRow(chrome, "Browsing History"));
  EXPECT_TRUE(s.vc.nodeLabel()->toolTip().contains("is a link")) << s.vc.nodeLabel()->toolTip().toStdString();
  EXPECT_EQ(chrome->chrArr[s.itemRow(chrome, "Browsing History")]->size, "Left alone");
}

// The image a user's desktop entry names for a browser is read with the user's rights: a file only
// root may read shows as our own image, never as itself; the user's own image shows.
TEST(BrowserScreen, AnEntrysImageIsReadWithTheUsersRights) {
  Home home(false);
  const QString apps = home.home + "/.local/share/applications";
  // Lies outside the user's home, beside it in the test's temporary folder.
  const QString secret = home.dir.path() + "/root-only.png";
  const QString own = home.home + "/own.png";
  auto image = [](const QString& path, Qt::GlobalColor color) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(color);
    ASSERT_TRUE(img.save(path, "PNG"));
  };
  image(secret, Qt::red);
  image(own, Qt::blue);
  ::chmod(QFile::encodeName(secret).constData(), 0600);
  // A link in the user's home leads to that unreadable file, so reading through a link is checked
  // as well.
  ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(home.home + "/link.png").constData()), 0);
  const struct {
    const char* name;
    QString icon;
    QColor shown;  // invalid: not the image named
  } rows[] = {{"Firefox", secret, {}}, {"Opera", home.home + "/link.png", {}}, {"Google Chrome", own, QColor(Qt::blue)}};
  for (const auto& r : rows)
    writeFile(apps + "/" + r.name + ".desktop",
              QByteArray("[Desktop Entry]\nType=Application\nName=") + r.name + "\nIcon=" + r.icon.toUtf8() + "\n");
  giveHomeToNobody(home);
  InternetCleaner::Environment env = home.environment();
  env.applicationPaths = {apps};
  bool known = false;
  // Reads as the nobody user, whose rights must be known for the test to mean anything.
  env.user = SafeFs::UserRights::of(kNobody, &known);
  ASSERT_TRUE(known);

  BrowserListModel model(true);
  model.setObjects(InternetCleaner(env).getBrowserArr());
  ASSERT_EQ(model.rowCount(), int(std::size(rows)));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    int row = 0;
    while (row < model.rowCount() && model.object(row)->name != QLatin1String(r.name)) ++row;
    ASSERT_LT(row, model.rowCount());
    // The icon role gives a pixmap; its centre pixel tells which image was drawn.
    const QImage shown = model.data(model.index(row, BrowserListModel::kName), BrowserListModel::kIconRole)
                             .value<QPixmap>()
                             .toImage();
    ASSERT_FALSE(shown.isNull());
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    if (r.shown.isValid())
      EXPECT_EQ(centre, r.shown);
    else
      EXPECT_NE(centre, QColor(Qt::red));
  }
}

TEST(BrowserDialogs, CloseAndNoticeAndEnd) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  struct Recorder : CloseBrowerVCDelegate {
    int closes = 0;
    void closeBrowerButtonAction() override { ++closes; }
  } recorder;
  auto* close = new CloseBrowerViewController;
  close->setDelegate(&recorder);
  QPointer<StatusAttachedWindow> host = presentDialog(close, ScreenTest::mainWindow());
  // The second click is ignored, so the delegate hears of Close only once.
  close->closeButton()->click();
  close->closeButton()->click();
  EXPECT_EQ(recorder.closes, 1);
  EXPECT_EQ(close->closeButton()->look().image, "btn_pril_normal");

  QList<QUrl> opened;
  auto* notice = new APFSScanViewController;
  // The notice's link opens through the supplied function, so it is counted here.
  notice->setOpenUrl([&](const QUrl& u) {
    opened << u;
    return true;
  });
  presentDialog(notice, ScreenTest::mainWindow());
  notice->linkButton()->click();
  EXPECT_EQ(opened.size(), 1);
  notice->okButton()->click();
  EXPECT_TRUE(notice->isDialogClosed());

  QStringList many;
  // Nine failure lines make the end dialog report that some items were not cleaned.
  for (int i = 0; i < 9; ++i) many << QStringLiteral("Browser: item %1").arg(i);
  auto* end = new CleanerInterEndViewController(many);
  presentDialog(end, ScreenTest::mainWindow());
  EXPECT_EQ(end->titleLabel()->text(), "Some items were not cleaned");
  end->closeButton()->click();
  EXPECT_TRUE(end->isDialogClosed());
}

// Chrome keeps two profiles and used "Profile 1" last: the list says which is cleaned, the clean
// takes that one's data, and the end names it and the profile left, never saying all was removed.
TEST(BrowserScreen, TheChromeProfileCleanedIsNamedWithTheOthersLeft) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Screen s;
  const QString data = s.home.home + "/.config/google-chrome";
  // Copies Default to Profile 1, giving Chrome two profiles with the same data.
  std::filesystem::copy(QFile::encodeName(data + "/Default").toStdString(),
                        QFile::encodeName(data + "/Profile 1").toStdString(), std::filesystem::copy_options::recursive);
  // Local State names Profile 1 as the last used, so the scan picks that profile to clean.
  writeFile(data + "/Local State",
            R"({"profile":{"last_used":"Profile 1","info_cache":{"Default":{"name":"Person 1"},"Profile 1":{"name":"Work"}}}})");
  s.scan();
  s.vc.selectBrower(s.vc.leftTableView(), s.row("Firefox ESR"));
  s.vc.selectLeftRow(s.row("Google Chrome"));
  // The label shows the whole sentence, and its tool tip carries the same text.
  EXPECT_EQ(s.vc.nodeLabel()->toolTip(), "Cleans Profile 1; 1 other profile is left as it is.");
  EXPECT_EQ(s.vc.nodeLabel()->text(), "Cleans Profile 1; 1 other profile is left as it is.") << "read whole";
  // The label is wide enough for a longer sample sentence with a two-digit count.
  EXPECT_GE(s.vc.nodeLabel()->width(),
            s.vc.nodeLabel()->fontMetrics().horizontalAdvance("Cleans default-release; 12 other profiles are left as they are."));
  {
    // The longest count a profile may show fits its cell whole.
    auto* cell = qobject_cast<BrowerImageAndTextCell*>(s.vc.rightTableView()->itemDelegateForColumn(BrowserListModel::kSize));
    ASSERT_TRUE(cell);
    const QModelIndex size = s.vc.rightTableView()->model()->index(0, BrowserListModel::kSize);
    QRect frame = cell->titleFrameForCellFrame(s.vc.rightTableView()->visualRect(size));
    // Keeps the title's right edge 12 pixels inside the cell before measuring.
    frame.moveRight(qMin(frame.right(), s.vc.rightTableView()->visualRect(size).right() - 12));
    EXPECT_GE(frame.left(), s.vc.rightTableView()->visualRect(size).left());
    // Room for an eight-digit item count in the 14-point light font.
    EXPECT_GE(frame.width(), QFontMetrics(CommUti::lightFont(14)).horizontalAdvance("12345678 Items"));
  }
  s.clean();

  ASSERT_TRUE(s.vc.cleanerEndVC());
  EXPECT_EQ(s.vc.cleanerEndVC()->titleLabel()->text(), "Cleaning complete");
  EXPECT_EQ(s.vc.cleanerEndVC()->textLabel()->text(),
            "The selected data has been removed from the profile each browser uses:");
  ASSERT_TRUE(s.vc.cleanerEndVC()->profileLabel());
  // The profile note has its own label, with no failure list.
  EXPECT_FALSE(s.vc.cleanerEndVC()->listLabel()) << "the profile note is no failure";
  EXPECT_EQ(s.vc.cleanerEndVC()->profileLabel()->text(), "Google Chrome: Profile 1 cleaned; 1 other profile left as it is");
  EXPECT_EQ(queryInt(data + "/Profile 1/History", "select count(*) from urls"), 0);
  // Default keeps its 120 rows; only Profile 1's history was cleaned.
  EXPECT_EQ(queryInt(s.home.chrome("History"), "select count(*) from urls"), 120);
  s.vc.cleanerEndVC()->closeButton()->click();
}
