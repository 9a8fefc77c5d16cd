// Draws the Uninstaller on a real X display (its own Xvfb) and writes PNGs to look at into
// <build>/gallery/uninstaller: each tab with rows, a search, the confirmation with a package
// group, the progress sheet and both ends.
#include "CustemSegmentVC.h"
#include "CustomTableView.h"
#include "GalleryShot.h"
#include "MakeSureUninstallViewController.h"
#include "ScreenTestSupport.h"
#include "TCImageButton.h"
#include "UninstallProgressViewController.h"
#include "UninstallViewController.h"

#include <QApplication>
#include <QThread>
#include <QDeadlineTimer>
#include <functional>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Writes w as a PNG named name into the gallery's uninstaller folder.
void save(QWidget& w, const QString& name) { GalleryShot::save(w, QStringLiteral("uninstaller"), name); }
using GalleryShot::settle;

// Builds a row for the gallery. For a Debian package the package name is the id; without a path,
// the path is the desktop entry under /usr/share/applications named after the id. The icon is the
// test resource logo, and the row is marked as coming from the system.
AMAppItemPtr item(const QString& name, const QString& id, const QString& version, const QString& size,
                  AppKind kind = AppKind::File, const QString& path = {}) {
  auto i = std::make_shared<AMAppItem>();
  i->name = name;
  i->bundleID = id;
  i->bundleVersion = version;
  i->size = size;
  i->kind = kind;
  if (kind == AppKind::DebianPackage) i->packageName = id;
  i->path = path.isEmpty() ? "/usr/share/applications/" + id + ".desktop" : path;
  i->iconName = QStringLiteral(ORVELLE_TEST_DATA "/../../resources/images/app_logo.svg");
  i->fromSystem = true;
  return i;
}

// Fixed rows for each tab: tab 1 has three, tab 2 two, and any other tab five of mixed kinds,
// sized "0KB" so that sizeText fills them in later.
QList<AMAppItemPtr> tab(int t) {
  if (t == 1)
    return {item("Dash to Dock", "dash-to-dock@micxgx.gmail.com", "84", "412.00 KB"),
            item("Clipboard Indicator", "clipboard-indicator@tudmotu.com", "47", "96.00 KB"),
            item("Weather", "org.kde.plasma.weather", "2.1", "1.20 MB")};
  if (t == 2)
    return {item("Nautilus Terminal", "nautilus-terminal", "", "64.00 KB"),
            item("hunspell-en_GB", "en_GB.dic", "", "820.00 KB")};
  return {
      item("GIMP", "gimp", "2.10.34-1", "0KB", AppKind::DebianPackage),
      item("Inkscape", "inkscape", "1.2.2-2", "0KB", AppKind::DebianPackage),
      item("Krita", "krita.desktop", "5.1.5", "0KB", AppKind::Standalone, "/home/alice/Applications/krita.AppImage"),
      item("GNOME Maps", "org.gnome.Maps", "43.5", "0KB", AppKind::Flatpak),
      item("VLC media player", "vlc", "3.0.20-0+deb12u1", "0KB", AppKind::DebianPackage)};
}
}  // namespace

TEST(UninstallerGallery, Pages) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  UninstallViewController::Services s;
  s.listTab = tab;
  // Two rows get their own size by name; every other row is given 31.05 MB.
  s.sizeText = [](const AMAppItemPtr& i) {
    return i->name == "GIMP"    ? QStringLiteral("98.30 MB")
           : i->name == "Krita" ? QStringLiteral("212.40 MB")
                                : QStringLiteral("31.05 MB");
  };
  s.relatedFiles = [](const AMAppItemPtr& i) {
    QThread::msleep(400);  // long enough to show the busy sign
    // The related files of an item are a group holding only that item.
    return AMAppGroup{i};
  };
  // Reports success without opening anything.
  s.openUrl = [](const QUrl&) { return true; };
  UninstallViewController screen(nullptr, s);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !screen.isScan(); }));
  settle(screen);
  // Waits until row 0's "0KB" has been replaced by its size from sizeText.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return screen.showListArr()[0]->size != "0KB"; }));
  // Ticks rows 0 and 2 and selects row 2 for the applications shot.
  screen.clickButtonAction(screen.listViewTabel()->model()->index(0, 0));
  screen.clickButtonAction(screen.listViewTabel()->model()->index(2, 0));
  screen.shouldSelectRow(2);
  QTest::qWait(80);
  save(screen, "tab-applications.png");
  screen.uninstallAppButtonAction();
  // Taken 150 ms in, while relatedFiles is still sleeping, so the screen is still preparing.
  QTest::qWait(150);
  save(screen, "busy.png");
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !screen.isPreparing(); }));
  ASSERT_TRUE(screen.makeSureUninstallVC());
  // The confirmation is cancelled so the tabs can be shot without it.
  screen.makeSureUninstallVC()->clickedCancelBtn();
  screen.typeSegment()->tab(1)->click();
  QTest::qWait(80);
  save(screen, "tab-widgets.png");
  screen.typeSegment()->tab(2)->click();
  QTest::qWait(80);
  save(screen, "tab-plugins.png");
  screen.typeSegment()->tab(0)->click();
  screen.searchTextFiled()->setFocus();
  screen.searchTextFiled()->setText("in");
  QTest::qWait(80);
  save(screen, "search.png");
  // A search that matches no row, for the empty-result look.
  screen.searchTextFiled()->setText("zzz");
  QTest::qWait(80);
  save(screen, "search-empty.png");
  // The search is set back to "in" before the sort popup opens, and closeMattachedWindow dismisses
  // the popup afterwards.
  screen.searchTextFiled()->setText("in");
  screen.sortButtonAction();
  QTest::qWait(80);
  save(screen, "sort-popup.png");
  screen.closeMattachedWindow();

  // The confirmation is filled by hand, without the screen's own preparation.
  MakeSureUninstallViewController sure;
  sure.setMainWindow(&screen);
  const QString home = QStringLiteral("/home/alice");
  const AMAppItemPtr gimpData = item("gimp-data", "gimp-data", "2.10.34-1", "52.10 MB", AppKind::DebianPackage);
  const AMAppItemPtr libgimp = item("libgimp2.0", "libgimp2.0", "2.10.34-1", "14.70 MB", AppKind::DebianPackage);
  // Both packages name the first application in removedWith, so they are listed as going along
  // with it.
  gimpData->removedWith = libgimp->removedWith = "GIMP";
  const AMAppItemPtr varCache = item("gimp", "", "", "1.10 MB", AppKind::File, "/var/cache/gimp");
  // This folder begins unticked in the sheet.
  varCache->startsUnticked = true;
  const AMAppItemPtr vlc = item("VLC media player", "vlc", "3.0.20-0+deb12u1", "31.05 MB", AppKind::DebianPackage);
  // Each refused package carries the reason text the sheet shows for its group.
  vlc->refusal = "Removing vlc is refused: the system needs vlc-bin (priority important).";
  const AMAppItemPtr acl = item("libacl1", "libacl1", "2.3.1-3", "0.07 MB", AppKind::DebianPackage);
  acl->refusal = "Removing libacl1 is refused: it would take packages the system needs (Essential, required or "
                 "important): coreutils, sed, tar.";
  const AMAppItemPtr bird = item("Thunderbird", "thunderbird", "1:115.5.0-1", "250.10 MB", AppKind::DebianPackage);
  bird->refusal = "Removing thunderbird is refused: thunderbird is held (apt-mark hold).";
  // Five groups: the first application with two packages and four folders, the AppImage with its
  // config file, and three single-package groups that are refused.
  sure.setAllRelaltedFiles({{item("GIMP", "gimp", "2.10.34-1", "98.30 MB", AppKind::DebianPackage), gimpData, libgimp,
                             item("GIMP", "", "", "3.20 MB", AppKind::File, home + "/.config/GIMP"),
                             item("GIMP", "", "", "1.00 MB", AppKind::File, home + "/.local/share/GIMP"),
                             item("gimp", "", "", "41.00 MB", AppKind::File, home + "/.cache/gimp"), varCache},
                            {item("Krita", "krita.desktop", "5.1.5", "212.40 MB", AppKind::Standalone,
                                  home + "/Applications/krita.AppImage"),
                             item("kritarc", "", "", "12.00 KB", AppKind::File, home + "/.config/kritarc")},
                            {vlc}, {acl}, {bird}});
  QPointer<StatusAttachedWindow> host = presentDialog(sure.view(), &screen);
  ASSERT_TRUE(host);
  // Toggles the tick of the fifth entry of the first group, the folder under .local/share.
  sure.selectRemoveLanguage(sure.model()->index(4, 0, sure.model()->index(0, 0)));
  settle(*host);
  save(*host, "confirmation.png");
  sure.clickedCancelBtn();

  // Three progress sheets: 0 stays at 40%, 1 ends in success, and 2 ends in failure with a list of
  // what stayed. Ends 1 and 2 are closed with OK; end 0 has no end, so its window is closed
  // directly.
  for (int end = 0; end < 3; ++end) {
    auto* pvc = new UninstallProgressViewController;
    QPointer<StatusAttachedWindow> ph = presentDialog(pvc, &screen);
    ASSERT_TRUE(ph);
    pvc->changeProgressValue(40, home + "/.cache/gimp");
    if (end == 1) {
      pvc->changeLabel(QStringLiteral("209.30 MB"));
      pvc->changeProgressValue(100, home + "/.cache/gimp");
    } else if (end == 2) {
      pvc->changeFailLabel(QStringLiteral("156.20 MB"));
      pvc->setStayed({home + "/.cache/gimp: " + home + "/.cache/gimp/mnt: a mount point is never removed",
                      "vlc 3.0.20-0+deb12u1: refused: it would also remove vlc-plugin-base, which was not ticked",
                      home + "/.config/GIMP: kept because GIMP was not removed"});
      pvc->changeProgressValue(100, home + "/.cache/gimp");
    }
    settle(*ph);
    save(*ph, end == 0 ? "progress.png" : end == 1 ? "end-success.png" : "end-failure.png");
    if (end > 0)
      pvc->okButtonAction();
    else
      ph->close();
  }
}

// The engine's own lists of this machine, to see real entries and icons. Only the rows on screen
// are ever sized, so the wait is for those, and bounded.
TEST(UninstallerGallery, ThisMachine) {
  // Uses the default services, so the lists come from this machine.
  UninstallViewController screen;
  // Processes events in 20 ms slices until pred holds or ms pass, then returns pred's last value.
  auto within = [](int ms, const std::function<bool()>& pred) {
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
  };
  ASSERT_TRUE(within(30000, [&] { return !screen.isScan(); }));
  settle(screen);
  // Waits until no row that is to be sized still shows "0KB". This is an EXPECT, so the shot is
  // still written when sizing is slow.
  EXPECT_TRUE(within(20000, [&] {
    for (const AMAppItemPtr& i : screen.showListArr())
      if (i->bIsGetSize && i->size == "0KB") return false;
    return true;
  }));
  QTest::qWait(80);
  save(screen, "this-machine.png");
}
