// Draws the wipe screen in both modes with two real volumes listed, and the progress dialog during
// a pass, on a real X display; writes PNGs into <build>/gallery/wipe to be looked at by eye. The
// test starts its own Xvfb.
#include "GalleryShot.h"
#include "XvfbDisplay.h"
#include "DiskQueries.h"
#include "MountedVolumes.h"
#include "ResourcePaths.h"
#include "StatusAttachedWindow.h"
#include "VolumeScanner.h"
#include "WipeDiskViewController.h"
#include "TextImageButton.h"
#include "WipeConfirmDialog.h"
#include "WipeResultDialog.h"
#include "WipeTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void save(QWidget* w, const QString& name) { GalleryShot::save(*w, QStringLiteral("wipe"), name); }

void settle() {
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(20);
  }
}

}  // namespace

TEST(WipeGallery, BothModesWithTwoVolumesAndTheProgressDialog) {
  LoopVolume photos(64LL << 20), stick(48LL << 20);
  const QString mpPhotos = formatAndMount(photos, Fs::Ext4, uniqueLabel("Photos ", 16));
  const QString mpStick = formatAndMount(stick, Fs::ExFAT, uniqueLabel("USB "));
  ASSERT_FALSE(mpPhotos.isEmpty() || mpStick.isEmpty()) << photos.error().toStdString() << stick.error().toStdString();
  ASSERT_TRUE(writeMarkerFile(mpPhotos + "/holiday.jpg", "jpeg", 9LL << 20));

  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  WipeDiskViewController screen;
  screen.setEndDelayForTesting(0);
  // The machine's own volumes stay out of the picture: only the two made here are listed.
  const QStringList ours{photos.node(), stick.node()};
  screen.scanner()->setScanFunction([ours] {
    QList<VolumeObj> list;
    for (const VolumeObj& v :
         VolumeRecords::scanVolumes(VolumeScreen::Wipe, MountedVolumes::list(), &DiskQueries::getDisjInfo))
      if (ours.contains(v.volumePath)) list << v;
    return list;
  });
  screen.getallVolumes();
  ASSERT_TRUE(processUntil([&] { return !screen.isScanning() && screen.allVolumeArr().size() == 2; }, 60000));
  screen.show();
  screen.tableShouldSelectRow(0);

  // Shown filled: a volume mounted elsewhere meanwhile rescans, and the shot waits for its end.
  const auto filled = [&] { return !screen.isScanning() && screen.allVolumeArr().size() == 2; };
  screen.changeFormatOrFreeSpaceView(1);
  settle();
  ASSERT_TRUE(processUntil(filled, 60000));
  save(&screen, "erase-hard-drive.png");
  screen.changeFormatOrFreeSpaceView(2);
  settle();
  ASSERT_TRUE(processUntil(filled, 60000));
  save(&screen, "erase-free-space.png");

  Level level(3);
  screen.setFillUnitForTesting(2'000'000);
  screen.wipeButtonAction();
  auto* confirm = qobject_cast<WipeConfirmDialog*>(screen.lastDialog());
  ASSERT_NE(confirm, nullptr);
  settle();
  save(confirm->superDelegate(), "confirm-free-space.png");
  QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
  ASSERT_TRUE(screen.isRunning());
  bool grabbed = false;
  QObject::connect(screen.run(), &WipeRun::progress, &screen, [&](float percent, const QString&) {
    WipeProgressDialog* d = screen.progressDialog();
    if (grabbed || percent < 30 || !d || !d->superDelegate()) return;
    grabbed = true;
    save(d->superDelegate(), "progress-dialog.png");
  });
  ASSERT_TRUE(processUntil([&] { return !screen.isRunning(); }));
  EXPECT_TRUE(grabbed);
  auto* result = qobject_cast<WipeSuccessViewController*>(screen.lastDialog());
  ASSERT_NE(result, nullptr);
  settle();
  save(result->superDelegate(), "success-dialog.png");
  result->closeDialog();

  // A run cancelled in its first pass.
  screen.wipeButtonAction();
  confirm = qobject_cast<WipeConfirmDialog*>(screen.lastDialog());
  ASSERT_NE(confirm, nullptr);
  QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
  ASSERT_TRUE(screen.isRunning());
  QObject::connect(screen.run(), &WipeRun::progress, &screen, [&](float, const QString&) {
    if (WipeProgressDialog* d = screen.progressDialog()) QTest::mouseClick(d->cancelEraserButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(processUntil([&] { return !screen.isRunning() && qobject_cast<WipeFailViewController*>(screen.lastDialog()); }));
  auto* cancelled = qobject_cast<WipeFailViewController*>(screen.lastDialog());
  settle();
  save(cancelled->superDelegate(), "cancelled-dialog.png");
  cancelled->closeDialog();
  settle();
  save(&screen, "after-cancel.png");

  // The end of a fill on a volume that holds system folders, which kept part of its free space.
  auto* partial = new WipeSuccessViewController;
  partial->showAsPartial();
  partial->setText(WipeDiskViewController::partlyErasedEndText(1'073'741'824));
  presentDialog(partial, &screen);
  settle();
  save(partial->superDelegate(), "partial-fill-dialog.png");
  partial->closeDialog();
}

// The running system's volume (a record as diskutil gives it) in both modes: Erase Hard Drive
// keeps its button off with the reason below; Erase Free Space may run.
TEST(WipeGallery, TheSystemVolumeKeepsEraseNowOffWithItsReason) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  WipeDiskViewController screen;
  VolumeObj system;
  system.volumeName = "Debian";
  system.volumeType = "ext4";
  system.volumePath = "/dev/vda1";
  system.volumeMountPoint = "/";
  system.volumeTotalSize = "63.20 GB";
  system.volumeFreeSize = "41.75 GB";
  system.refusal = "vda1 holds \"/\", which the system needs; it will not be touched";
  screen.scanner()->setScanFunction([system] { return QList<VolumeObj>{system}; });
  screen.getallVolumes();
  ASSERT_TRUE(processUntil([&] { return !screen.isScanning() && screen.allVolumeArr().size() == 1; }, 60000));
  screen.show();
  screen.tableShouldSelectRow(0);
  screen.changeFormatOrFreeSpaceView(1);
  settle();
  save(&screen, "system-volume-erase-hard-drive.png");
  screen.changeFormatOrFreeSpaceView(2);
  settle();
  save(&screen, "system-volume-erase-free-space.png");
}

int main(int argc, char** argv) {
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  return runWipeTests(argc, argv);
}
