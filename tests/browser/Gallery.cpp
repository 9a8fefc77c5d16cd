// Draws the Browser Cleaner on a real X display (its own Xvfb) with a fixture home holding Chrome
// and Firefox profiles, and writes PNGs to look at into <build>/gallery/browser.
#include "BrowserFixture.h"
#include "GalleryShot.h"
#include "InternetViewController.h"
#include "ScreenTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace BrowserFixture;

namespace {
// Every picture of this test is saved under the "browser" gallery, so only the file name differs
// per shot.
void save(QWidget& w, const QString& name) { GalleryShot::save(w, QStringLiteral("browser"), name); }
using GalleryShot::settle;
}  // namespace

TEST(BrowserGallery, Pages) {
  // Dialogs are run without blocking, so presentDialog returns at once and the test can draw each
  // dialog and then close it itself.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Home home;
  // Chrome's cache reached through a link: its row says it is left alone, and why.
  QDir(home.chromeCache()).removeRecursively();
  QFile::link(home.dir.path(), home.chromeCache());
  InternetViewController screen;
  // No running applications are reported, and closing them or opening a URL reports success, so no
  // real process or browser is touched.
  InternetViewController::Services s;
  s.environment = [&] { return home.environment(); };
  s.runningApplications = [] { return QList<RunningApplicationPtr>(); };
  s.closeApplications = [](const QList<RunningApplicationPtr>&) { return true; };
  s.openUrl = [](const QUrl&) { return true; };
  screen.setServicesForTesting(s);
  screen.resize(720, 600);
  settle(screen);
  save(screen, "start.png");

  // The short wait gives a chance to catch the Scanning page; a fast scan may already be done, so
  // that shot is taken only when it is still showing.
  screen.getBrowserArr();
  QTest::qWait(30);
  if (screen.page() == InternetViewController::Page::Scanning) save(screen, "scanning.png");
  ASSERT_TRUE(ScreenTest::waitFor([&] { return screen.page() == InternetViewController::Page::Lists; }));
  QTest::qWait(80);
  save(screen, "lists-first.png");

  // If no row is named "Google Chrome", row 0 is used; if several are, the last one wins.
  int chrome = 0;
  for (int i = 0; i < screen.browserArr().size(); ++i)
    if (screen.browserArr()[i]->name == "Google Chrome") chrome = i;
  screen.selectLeftRow(chrome);
  screen.selectBrower(screen.rightTableView(), 1);
  screen.selectRightRow(1);
  QTest::qWait(80);
  save(screen, "lists-chrome-partly.png");

  auto* close = new CloseBrowerViewController;
  close->setBrowserNames({"Firefox"});
  // The host is a QPointer, so it reads as null if the window is gone before it can be drawn.
  QPointer<StatusAttachedWindow> host = presentDialog(close, &screen);
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "close-dialog.png");
  close->cancelButtonAction();

  auto* end = new CleanerInterEndViewController({"Google Chrome: Browsing History", "Google Chrome: Download History"});
  host = presentDialog(end, &screen);
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "end-in-use.png");
  end->closeWindow();

  // The second list holds the items that failed, each with its reason, as drawn in
  // "end-failed.png".
  end = new CleanerInterEndViewController(
      {"Google Chrome: Cookies"},
      {"Firefox ESR: Caches (/home/alice/.cache/mozilla/firefox/k3x9.default-release/cache2/mnt is a mount point: "
       "left alone)",
       "Firefox ESR: Save Password (/home/alice/.mozilla/firefox/k3x9.default-release cannot be opened: Permission "
       "denied)"});
  host = presentDialog(end, &screen);
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "end-failed.png");
  end->closeWindow();

  // This runs a real clean on the fixture home; the end window exists only once the clean has
  // finished.
  screen.cleanButtonAction();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !screen.isBusy() && screen.cleanerEndVC(); }));
  settle(*screen.cleanerEndVC()->superDelegate());
  save(*screen.cleanerEndVC()->superDelegate(), "end-done.png");
  screen.cleanerEndVC()->closeWindow();
  // The wait lets the lists redraw, so the last shot shows the state after the clean.
  QTest::qWait(80);
  save(screen, "lists-after-clean.png");
}
