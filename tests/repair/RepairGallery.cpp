// Draws the Disk Format and Disk Tool screen on a real X display (its own Xvfb) with two loop
// volumes listed, and writes PNGs to look at into <build>/gallery/repair: both modes, the rename
// editor, the format confirmation with its pop-up, the progress and the end dialogs, and the
// screen once the chosen volume has gone.
#include "AppStyle.h"
#include "DialogViewController.h"
#include "GalleryShot.h"
#include "LoopVolume.h"
#include "RepairTestSupport.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void save(QWidget& w, const QString& name) { GalleryShot::save(w, "repair", name); }
using GalleryShot::settle;

TEST(RepairGallery, BothModesWithTwoLoopVolumes) {
  LoopVolume ext(96LL * 1024 * 1024), ex(64LL * 1024 * 1024);
  ASSERT_TRUE(ext.ok() && ex.ok());
  RepairTest::useVolumesRootOf(ex);
  // Labels of this process only (the pictures show them with its id).
  const QString stick = uniqueLabel("USB ", 11);
  ASSERT_TRUE(ext.format("mkfs.ext4", {"-q", "-L", uniqueLabel("Projects ", 16)}));
  ASSERT_TRUE(ex.format("mkfs.exfat", {"-L", stick}));
  ASSERT_FALSE(ext.mountExt4("mnt").isEmpty());
  ASSERT_FALSE(ex.mountExfat("mnt").isEmpty());

  RepairTest::Screen s({ext.node(), ex.node()});
  RepairDiskViewController& v = *s.view;
  ASSERT_EQ(v.allVolumeArr().size(), 2);
  v.resize(720, 600);
  settle(v);
  save(v, "format-mode.png");

  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select(ex.node()));
  QTest::qWait(80);
  save(v, "disk-tool-mode.png");

  ASSERT_TRUE(RepairTest::waitFor([&] { return !v.isScanV(); }));
  v.renameButtonAction();
  ASSERT_TRUE(v.isRenameEdit());
  v.eidtNameTextFiled()->setText(uniqueLabel("BACKUP ", 11));
  // Grabbed at once: a volume mounted elsewhere meanwhile would rescan and close the editor.
  save(v, "rename-editor.png");
  v.saveButtonAction();

  // The ext4 volume: the dialog starts on a file system it can make.
  v.setIsFormatOrRename(true);
  ASSERT_TRUE(s.select(ext.node()));
  v.formatButtonAction();
  MakeSureFormatViewController* dlg = v.makeSureFormatVC();
  ASSERT_NE(dlg, nullptr);
  settle(*dlg->superDelegate());
  save(*dlg->superDelegate(), "format-confirmation.png");
  dlg->setPopUpDelayForTesting(60000);
  dlg->openMenuAction();
  QTest::qWait(80);
  save(*dlg->superDelegate(), "format-type-popup.png");
  dlg->closeWindow();

  auto* pro = new FormatProViewController;
  pro->setVolumeName(stick);
  pro->setProgress(35, "Creating the file system");
  QPointer<StatusAttachedWindow> host = presentDialog(pro, &v);
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "format-progress.png");
  pro->closeWindow();

  auto* end = new FormatEndViewController;
  RepairJob::Outcome o;
  o.result = RepairJob::Outcome::Partial;
  o.message = "\"Projects\" was erased and is now \"BACKUP\" (MS-DOS FAT32), but it could not be mounted "
              "afterwards: it is not in the list until it is mounted again.";
  end->setOutcome(o);
  host = presentDialog(end, &v);
  ASSERT_TRUE(host);
  settle(*host);
  save(*host, "format-end.png");
  end->closeWindow();

  // The chosen volume goes: nothing is chosen and the buttons are off.
  v.setIsFormatOrRename(false);
  ASSERT_TRUE(s.select(ex.node()));
  v.scanner()->setScanFunction(RepairTest::scanOf({ext.node()}));
  s.rescan();
  ASSERT_TRUE(v.selectVolume().volumePath.isEmpty());
  QTest::qWait(80);
  save(v, "chosen-volume-gone.png");
}

}  // namespace

int main(int argc, char** argv) {
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QTemporaryDir config;
  QApplication app(argc, argv);
  AppStyle::install(app);
  RepairTest::setUpWorld(config.path());
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
