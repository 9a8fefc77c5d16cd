// Draws the About and update dialogs on a real X display (its own Xvfb) and writes PNGs to look at
// into <build>/gallery/app: About, checking, no network, could not check, up to date, and a release
// with notes.
#include "AppStyle.h"
#include "AboutViewController.h"
#include "Fakes.h"
#include "LocalHttpServer.h"
#include "Plist.h"
#include "SettingsPlist.h"
#include "UpdateFetch.h"
#include "UpdateViewController.h"
#include "GalleryShot.h"
#include "XvfbDisplay.h"
#include "NetAccess.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Settles the widget first, so the saved PNG shows its finished layout.
void save(QWidget& w, const QString& name) {
  GalleryShot::settle(w);
  GalleryShot::save(w, QStringLiteral("app"), name);
}

using Page = UpdateViewController::Page;

}  // namespace

TEST(AppDialogGallery, AboutAndUpdate) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  ResourcesCopy res;
  LocalHttpServer http;
  // The update list and the probe both point at the local server, which each shot answers
  // differently.
  SettingsPlist::setValue("Link", QVariantMap{{"IniURL", http.url("/list.plist").toString()}});
  SettingsPlist::setValue("VersionCheck", 100);
  UpdateFetch::setProbeUrlForTesting(http.url("/probe"));

  auto* about = new AboutViewController;
  // Held in a QPointer, so it reads null once the host window is destroyed.
  QPointer<StatusAttachedWindow> host = presentDialog(about, nullptr);
  ASSERT_TRUE(host);
  save(*host, "about.png");
  about->closeWindow();

  struct Shot {
    const char* file;
    LocalHttpServer::Answer probe;
    QVariantMap list;
    Page page;
  } shots[] = {
      {"update-checking.png", {200, "", true}, {}, Page::Checking},
      {"update-no-network.png", {503, ""}, {}, Page::NoNetwork},
      {"update-could-not-check.png", {200, "ok"}, {{"Version", "2.1"}}, Page::CheckFailed},
      {"update-up-to-date.png", {200, "ok"}, {{"VersionCheck", 100}}, Page::NoUpdate},
      {"update-available.png",
       {200, "ok"},
       {{"VersionCheck", 210},
        {"Version", "2.1"},
        {"1", "Erase Free Space is up to twice as fast on solid-state drives."},
        {"2", "Disk Copy keeps the dates of copied files and folders."},
        {"3", "The Duplicate Finder skips files it cannot read and says which ones."},
        {"4", "The history export names every erased item with its full path, so that a report shows "
              "exactly what was removed and when."},
        {"5", "<b>Notes are shown as they are written</b>"}},
       Page::HaveUpdate},
  };
  // Both routes are replaced before a fresh controller is made, so its requests see only this
  // shot's answers.
  for (const auto& s : shots) {
    http.route("/probe", s.probe);
    http.route("/list.plist", {200, Plist::toXml(s.list)});
    QPointer<UpdateViewController> vc = new UpdateViewController;
    host = presentDialog(vc, nullptr);
    ASSERT_TRUE(host);
    // The Checking page is shot as soon as the probe has been hit. Every other page is awaited for
    // up to 15000 ms.
    if (s.page == Page::Checking)
      ASSERT_TRUE(waitFor([&] { return http.hits("/probe") > 0; }));
    else
      ASSERT_TRUE(waitFor([&] { return vc->page() == s.page; }, 15000)) << s.file;
    save(*host, s.file);
    vc->closeWindow();
    // Waits until the controller is deleted before the next shot starts.
    ASSERT_TRUE(waitFor([&] { return vc.isNull(); }));
  }
  // Clears the probe URL override set at the start.
  UpdateFetch::setProbeUrlForTesting({});
}

int main(int argc, char** argv) {
  // The Xvfb display is made before QApplication, so the application opens on it. Without a
  // display, main returns 2.
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QApplication app(argc, argv);
  NetModule::setPathForTesting(QStringLiteral(ORVELLE_NET_MODULE));
  // The style is installed before any test runs, so every shot is drawn with it.
  AppStyle::install(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
