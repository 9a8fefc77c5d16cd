/*
 * Tests the update and About dialogs against a local HTTP server that serves a probe page and a
 * remote property list. The fixture points the settings' list URL at that server and sets the
 * local version to 120. openAndSettle shows a controller without blocking, records the URLs it
 * would open, and waits until it leaves the checking page. Each test changes the server's answers,
 * then checks the page, labels, layout, buttons and keys. DelegateDialogs adds a temporary runtime
 * directory and fake screens so AppDelegate can drive the same dialogs from start-up and from its
 * menu.
 */
#include "AboutViewController.h"
#include "AppDelegate.h"
#include "Fakes.h"
#include "LocalHttpServer.h"
#include "Plist.h"
#include "SettingsPlist.h"
#include "TextImageButton.h"
#include "UpdateFetch.h"
#include "UpdateViewController.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Page = UpdateViewController::Page;

// Serializes a map as an XML property list, the body the server returns for the remote list.
QByteArray listOf(const QVariantMap& map) { return Plist::toXml(map); }

class UpdateDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list URL goes to the local server, so every list fetch shows in
    // http.hits("/list.plist"). The download and about URLs are only compared against what the
    // opener records.
    SettingsPlist::setValue("Link", QVariantMap{{"IniURL", http.url("/list.plist").toString()},
                                                {"UpdateURL", "https://zq-orvelle.example.org/download/"},
                                                {"AboutURL", "https://zq-orvelle.example.org/"}});
    // The local version the remote VersionCheck is compared with: 121 gives HaveUpdate, while 120
    // or 119 gives NoUpdate.
    SettingsPlist::setValue("VersionCheck", 120);
    http.route("/probe", {200, "<html>ok</html>"});
    UpdateFetch::setProbeUrlForTesting(http.url("/probe"));
  }
  // Clears the probe override so a later test does not reach this fixture's server after it is
  // destroyed.
  void TearDown() override { UpdateFetch::setProbeUrlForTesting({}); }

  // Opens the dialog the standard way and waits until it has left the checking page.
  QPointer<UpdateViewController> openAndSettle() {
    // A QPointer becomes null if the controller is deleted, for example by its host on close, so
    // callers can detect that.
    QPointer<UpdateViewController> vc = new UpdateViewController;
    // Records each URL instead of opening it, so tests can compare against the opened list.
    vc->setUrlOpener([this](const QUrl& u) {
      opened << u;
      return true;
    });
    presentDialog(vc, nullptr);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. The wait also ends if the dialog was deleted.
    EXPECT_TRUE(waitFor([&] { return !vc || vc->page() != Page::Checking; }, 15000));
    return vc;
  }

  ResourcesCopy res;
  LocalHttpServer http;
  // Non-blocking runner: presentDialog returns while the dialog is shown, so the test can keep
  // driving it.
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  QList<QUrl> opened;
};

}  // namespace

TEST_F(UpdateDialog, PageFollowsTheNetworkAndTheRemoteList) {
  const QByteArray newer = listOf({{"VersionCheck", 121}, {"Version", "2.1"}, {"1", "Faster"}});
  // Each case sets the probe answer, the list answer and the page expected. A string "121" still
  // counts as newer. A note of kMaxListBytes characters alone pushes the body past the limit. A
  // failing probe gives NoNetwork even when a newer list is served.
  struct Case {
    const char* name;
    LocalHttpServer::Answer probe, list;
    Page page;
  } cases[] = {
      {"same version", {200, "ok"}, {200, listOf({{"VersionCheck", 120}, {"Version", "1.0"}})}, Page::NoUpdate},
      {"older remote", {200, "ok"}, {200, listOf({{"VersionCheck", 119}})}, Page::NoUpdate},
      {"newer remote", {200, "ok"}, {200, newer}, Page::HaveUpdate},
      {"newer as text", {200, "ok"}, {200, listOf({{"VersionCheck", "121"}, {"Version", "2.1"}})}, Page::HaveUpdate},
      // The network answers but the list says nothing: not "up to date".
      {"list missing", {200, "ok"}, {404, "gone"}, Page::CheckFailed},
      {"list not a property list", {200, "ok"}, {200, "VersionCheck=999"}, Page::CheckFailed},
      {"list is an array", {200, "ok"}, {200, Plist::toXml(QVariantList{999})}, Page::CheckFailed},
      {"list without a version", {200, "ok"}, {200, listOf({{"Version", "2.1"}})}, Page::CheckFailed},
      {"version not a number", {200, "ok"}, {200, listOf({{"VersionCheck", "soon"}})}, Page::CheckFailed},
      {"list too large", {200, "ok"},
       {200, listOf({{"VersionCheck", 121}, {"1", QString(UpdateFetch::kMaxListBytes, 'x')}})}, Page::CheckFailed},
      {"network down", {503, ""}, {200, newer}, Page::NoNetwork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http.route("/probe", c.probe);
    http.route("/list.plist", c.list);
    // Server hit counts add up across cases, so the test counts from this baseline.
    const int listHits = http.hits("/list.plist");
    QPointer<UpdateViewController> vc = openAndSettle();
    ASSERT_TRUE(vc);
    EXPECT_EQ(vc->page(), c.page);
    // Without a network the list is not asked for.
    EXPECT_EQ(http.hits("/list.plist") - listHits, c.page == Page::NoNetwork ? 0 : 1);
    // Closes each dialog so the next case opens a fresh one.
    vc->closeWindow();
  }
}

// List keys "1", "2" and "3" become note labels prefixed with their number and a dot.
TEST_F(UpdateDialog, NewReleaseShowsItsNotesFromTheTop) {
  http.route("/list.plist", {200, listOf({{"VersionCheck", 121},
                                          {"Version", "2.1"},
                                          {"1", "Faster erasing"},
                                          {"2", "<b>bold</b> & <img src=x>"},
                                          {"3", "Fixes"}})});
  QPointer<UpdateViewController> vc = openAndSettle();
  ASSERT_TRUE(vc);
  ASSERT_EQ(vc->page(), Page::HaveUpdate);
  EXPECT_EQ(vc->titleLable()->text(), "ZQ Orvelle 2.1 has been released.");
  EXPECT_EQ(vc->versionLabel()->text(), "What's new:");
  EXPECT_EQ(vc->haveClose()->titleLabel()->text(), "Skip This Version");
  EXPECT_EQ(vc->updateButton()->titleLabel()->text(), "Install Now");
  EXPECT_EQ(vc->updateButton()->imageName(ImageStateButton::kNormal), "btn_pril_normal");
  EXPECT_EQ(vc->haveClose()->imageName(ImageStateButton::kNormal), "btn_secl_normal");

  // Short notes: the document keeps its least height and the labels sit at its top, in order.
  EXPECT_EQ(vc->showVersionScrollView()->size(), QSize(374, 170));
  const QList<QLabel*> labels = vc->noteLabels();
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(labels[0]->text(), "1.Faster erasing");
  EXPECT_EQ(labels[1]->text(), "2.<b>bold</b> & <img src=x>");
  EXPECT_EQ(labels[2]->text(), "3.Fixes");
  EXPECT_EQ(labels[0]->y(), 0);
  // QRect::bottom() is y + height - 1, so a label at y 0 with height 25 ends at 24, and the next
  // one starts at 25 with no gap or overlap.
  for (int i = 1; i < 3; ++i) EXPECT_EQ(labels[i]->y(), labels[i - 1]->geometry().bottom() + 1);
  for (QLabel* l : labels) {
    EXPECT_EQ(l->width(), 374);
    EXPECT_GE(l->height(), 25);
  }
  // Remote text never becomes markup, neither in the label nor in its tool tip.
  EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
  // The tool tip escapes the remote text and wraps it in <qt>, so it displays as literal
  // characters rather than markup.
  EXPECT_EQ(labels[1]->toolTip(), "<qt>&lt;b&gt;bold&lt;/b&gt; &amp; &lt;img src=x&gt;</qt>");
  EXPECT_EQ(vc->changeValueScrollView()->verticalScrollBar()->value(), 0);
}

// Key 4 is missing, so the notes stop after "3"; neither "5" nor the non-numeric "Date" becomes a
// label.
TEST_F(UpdateDialog, LongNotesGrowTheDocumentAndGapsEndTheList) {
  const QString longNote = QString("A long line of release notes that wraps. ").repeated(12);
  http.route("/list.plist", {200, listOf({{"VersionCheck", 130},
                                          {"Version", "3.0"},
                                          {"1", longNote},
                                          {"2", longNote},
                                          {"3", longNote},
                                          {"5", "after a gap"},
                                          {"Date", "not a note"}})});
  QPointer<UpdateViewController> vc = openAndSettle();
  ASSERT_TRUE(vc);
  ASSERT_EQ(vc->page(), Page::HaveUpdate);
  const QList<QLabel*> labels = vc->noteLabels();
  ASSERT_EQ(labels.size(), 3);
  QFont measure = QApplication::font();
  measure.setPointSizeF(10);
  // Measures one note at width 200 with a 10-point font. A height above 30, and more than 1.5
  // times that height for the doubled text, shows the text wraps.
  const double one = UpdateViewController::heightForStringDrawing(longNote, measure, 200);
  EXPECT_GT(one, 30);
  EXPECT_GT(UpdateViewController::heightForStringDrawing(longNote + longNote, measure, 200), one * 1.5);
  // The document is as tall as three notes, rounded up. For example, a note height of 60.4 gives
  // 181.2, which becomes 182, above the 170 minimum.
  EXPECT_EQ(vc->showVersionScrollView()->height(), int(std::ceil(3 * one)));
  EXPECT_GT(vc->showVersionScrollView()->height(), 170);
  // All three labels hold the same text, so their stacked bottom is three label heights.
  EXPECT_EQ(labels[2]->geometry().bottom() + 1, labels[0]->height() * 3);
  EXPECT_EQ(vc->changeValueScrollView()->verticalScrollBar()->value(), 0);  // the first note shows
}

TEST_F(UpdateDialog, ButtonsCloseAndInstallOpensTheDownloadPage) {
  http.route("/list.plist", {200, listOf({{"VersionCheck", 121}, {"Version", "2.1"}})});
  QPointer<UpdateViewController> vc = openAndSettle();
  ASSERT_TRUE(vc);
  EXPECT_EQ(vc->proClose()->titleLabel()->text(), "Close");
  EXPECT_EQ(vc->noNetClose()->titleLabel()->text(), "Close");
  EXPECT_EQ(vc->noUpdateClose()->titleLabel()->text(), "Finish");
  // The host may delete itself on close; the QPointer then reads null, and the check below accepts
  // that as closed.
  QPointer<StatusAttachedWindow> host = vc->superDelegate();
  QTest::mouseClick(vc->updateButton(), Qt::LeftButton);
  EXPECT_TRUE(vc->isDialogClosed());
  EXPECT_TRUE(!host || host->isClosed());
  // Install opens the settings' UpdateURL exactly once.
  EXPECT_EQ(opened, QList<QUrl>{QUrl("https://zq-orvelle.example.org/download/")});

  QPointer<UpdateViewController> skipped = openAndSettle();
  ASSERT_TRUE(skipped);
  // Skipping closes the dialog only; the next opening still finds the same newer release.
  QTest::mouseClick(skipped->haveClose(), Qt::LeftButton);
  EXPECT_TRUE(skipped->isDialogClosed());
  EXPECT_EQ(opened.size(), 1);  // skipping opens nothing and is not remembered
  QPointer<UpdateViewController> again = openAndSettle();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->page(), Page::HaveUpdate);
  again->closeWindowAction();
}

TEST_F(UpdateDialog, ClosingWhileCheckingIsSafe) {
  // The third field makes the probe never answer, so the dialog stays on the checking page.
  http.route("/probe", {200, "", true});  // never answers
  QPointer<UpdateViewController> vc = new UpdateViewController;
  presentDialog(vc, nullptr);
  // Waits until the probe request has arrived, so the fetch is really in flight when Close is
  // clicked.
  ASSERT_TRUE(waitFor([&] { return http.hits("/probe") == 1; }));
  EXPECT_EQ(vc->page(), Page::Checking);
  QTest::mouseClick(vc->proClose(), Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return vc.isNull(); }));  // the host deleted it, the fetch with it
  // Runs the event loop a little longer after the deletion, so queued work from the cancelled
  // fetch runs while this test is still active.
  QTest::qWait(50);
}

TEST_F(UpdateDialog, AboutShowsTheVersionAndOpensTheMakersPage) {
  QPointer<AboutViewController> vc = new AboutViewController;
  QList<QUrl> urls;
  vc->setUrlOpener([&](const QUrl& u) {
    urls << u;
    return true;
  });
  presentDialog(vc, nullptr);
  EXPECT_EQ(vc->versionLabel()->text(), "Version " + AboutViewController::applicationVersion());
  EXPECT_FALSE(AboutViewController::applicationVersion().isEmpty());
  EXPECT_EQ(vc->titleLabel()->text(), "About ZQ Orvelle");
  QTest::mouseClick(vc->aboutButton(), Qt::LeftButton);
  EXPECT_EQ(urls, QList<QUrl>{QUrl("https://zq-orvelle.example.org/")});
  EXPECT_FALSE(vc->isDialogClosed());  // the link leaves the dialog open
  // With an empty Link map there is no about URL, so the action below must open nothing.
  SettingsPlist::setValue("Link", QVariantMap{});
  vc->aboutButtonAction();
  EXPECT_EQ(urls.size(), 1);  // no link, nothing opened
  QTest::mouseClick(vc->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(vc->isDialogClosed());
}

class DelegateDialogs : public UpdateDialog {
 protected:
  void SetUp() override {
    UpdateDialog::SetUp();
    // If the temporary directory could not be made, the test stops before the environment points
    // at it.
    ASSERT_TRUE(runtime.isValid());
    // Points the app's runtime directory into the temporary directory, so AppDelegate's files stay
    // inside this test.
    qputenv("ZQ_ORVELLE_RUNTIME_DIR", QFile::encodeName(runtime.path() + "/run"));
  }
  void TearDown() override {
    // Unset before the base teardown, so no later test inherits the path of a directory about to
    // be removed.
    qunsetenv("ZQ_ORVELLE_RUNTIME_DIR");
    UpdateDialog::TearDown();
  }
  QTemporaryDir runtime;
  FakeScreens fakes;
};

TEST_F(DelegateDialogs, StartUpCheckShowsTheUpdateDialogForANewerRelease) {
  http.route("/list.plist", {200, listOf({{"VersionCheck", 121}, {"Version", "2.1"}})});
  AppDelegate d(fakes.factory());
  ASSERT_TRUE(d.applicationDidFinishLaunching());
  ASSERT_TRUE(waitFor([&] { return d.updateVC() != nullptr; }, 15000));
  // The dialog fetches the list again by itself: once for the check, once for the dialog.
  ASSERT_TRUE(waitFor([&] { return d.updateVC()->page() == Page::HaveUpdate; }, 15000));
  // Two hits: the start-up check and the dialog's own fetch.
  EXPECT_EQ(http.hits("/list.plist"), 2);
  EXPECT_TRUE(d.updateVC()->superDelegate()->isVisible());
  d.updateVC()->closeWindow();
}

TEST_F(DelegateDialogs, MenuOpensTheDialogsOneAtATime) {
  http.route("/list.plist", {200, listOf({{"VersionCheck", 120}})});
  AppDelegate d(fakes.factory());
  ASSERT_TRUE(d.applicationDidFinishLaunching());
  // Waits for the start-up check to finish before using the menu, so its hit and dialog are not
  // confused with the menu's.
  ASSERT_TRUE(waitFor([&] { return http.hits("/list.plist") == 1; }));  // the start-up check: nothing newer

  d.aboutAction();
  QPointer<AboutViewController> about = d.aboutWC();
  ASSERT_TRUE(about);
  StatusAttachedWindow* host = about->superDelegate();
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->isVisible());
  d.aboutAction();
  EXPECT_EQ(d.aboutWC(), about);  // no second About over the first

  // An update request while the About dialog is open waits for it to close.
  d.checkUpdateAction();
  // The update dialog is not created while About is open; it appears only after About closes.
  EXPECT_EQ(d.updateVC(), nullptr);
  about->closeWindow();
  ASSERT_TRUE(waitFor([&] { return d.updateVC() != nullptr; }));
  QPointer<UpdateViewController> update = d.updateVC();
  d.checkUpdateAction();
  EXPECT_EQ(d.updateVC(), update);  // never stacked on itself
  ASSERT_TRUE(waitFor([&] { return update->page() == Page::NoUpdate; }, 15000));
  update->closeWindow();
  // Waits until the host has deleted the dialog, so the next request cannot reuse it.
  ASSERT_TRUE(waitFor([&] { return update.isNull(); }));

  // Each opening is a new dialog that fetches again.
  d.checkUpdateAction();
  ASSERT_TRUE(d.updateVC());
  // A fresh controller, not the deleted one at the same address the QPointer tracked.
  EXPECT_NE(d.updateVC(), update.data());
  d.updateVC()->closeWindow();
}

// Escape on every page closes the dialog and installs nothing; Enter on the new release's page is
// "Install Now", on the others the page's own button.
TEST_F(UpdateDialog, EscapeClosesEveryPageAndEnterTakesThePagesAction) {
  struct Case {
    const char* name;
    LocalHttpServer::Answer probe, list;
    Page page;
  } cases[] = {
      {"new release", {200, "ok"}, {200, listOf({{"VersionCheck", 121}, {"Version", "2.1"}, {"1", "Faster"}})},
       Page::HaveUpdate},
      {"up to date", {200, "ok"}, {200, listOf({{"VersionCheck", 120}})}, Page::NoUpdate},
      {"no network", {503, ""}, {200, ""}, Page::NoNetwork},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http.route("/probe", c.probe);
    http.route("/list.plist", c.list);
    // Each key gets a freshly opened dialog with an empty opened list, so the counts below belong
    // to that key alone.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
      opened.clear();
      QPointer<UpdateViewController> vc = openAndSettle();
      ASSERT_TRUE(vc);
      ASSERT_EQ(vc->page(), c.page);
      QPointer<StatusAttachedWindow> host = vc->superDelegate();
      // Where the keyboard is: the focused control of the dialog, else the dialog's window.
      QWidget* focus = QApplication::focusWidget();
      // Sends the key where the keyboard is: the focused widget if it lies inside the host,
      // otherwise the host window.
      QTest::keyClick(focus && host->isAncestorOf(focus) ? focus : host.data(), Qt::Key(key));
      QCoreApplication::processEvents();
      // Only Return on the new-release page installs; every other key and page combination opens
      // nothing.
      const bool install = key == Qt::Key_Return && c.page == Page::HaveUpdate;
      EXPECT_EQ(opened.size(), install ? 1 : 0) << QKeySequence(key).toString().toStdString();
      // Either way the host ends hidden or deleted.
      EXPECT_TRUE(!host || !host->isVisible()) << QKeySequence(key).toString().toStdString();
      // Closes a dialog that is still alive, so the next iteration starts clean.
      if (vc) vc->closeWindow();
    }
  }
}
