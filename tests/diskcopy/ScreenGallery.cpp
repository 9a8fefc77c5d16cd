// Draws the Disk Copy screen on a real X display (its own Xvfb) and writes PNGs to look at into
// <build>/gallery/diskcopy: the empty screen, both slots filled, too little space (also once the
// destination fills up while shown), the drive picker, the file chooser, the progress dialog's
// faces.
#include "CopyProgreViewController.h"
#include "DiskCopyTestSupport.h"
#include "DiskCopyViewController.h"
#include "ListFileViewController.h"
#include "PublicUtilities.h"
#include "ScreenTestSupport.h"
#include "GalleryShot.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Saves a shot of the widget as name in the gallery's diskcopy folder.
void save(QWidget& w, const QString& name) { GalleryShot::save(w, QStringLiteral("diskcopy"), name); }

// Shows the widget, waits until it is exposed, then waits a further 80 ms before a shot; a failed
// ASSERT here ends only this helper, not the calling test.
void settle(QWidget& w) {
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTest::qWait(80);
}

// Fills both the numeric sizes and their formatted text, and uses one path as both path and mount
// point.
VolumeObj volume(const QString& name, const QString& path, qint64 total, qint64 freeBytes, const QString& type) {
  VolumeObj v;
  v.volumeName = name;
  v.volumePath = v.volumeMountPoint = path;
  v.volumeType = type;
  v.volumeTotalSizeNum = total;
  v.volumeFreeSizeNum = freeBytes;
  v.volumeTotalSize = PublicUtilities::longlongConvertVolSpace(total);
  v.volumeFreeSize = PublicUtilities::longlongConvertVolSpace(freeBytes);
  return v;
}

}  // namespace

TEST(DiskCopyGallery, States) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  const QList<VolumeObj> vols = {volume("System", "/", 256000000000, 81000000000, "ext4"),
                                 volume("PHOTOS", "/media/alice/PHOTOS", 64000000000, 12500000000, "exfat"),
                                 volume("Backup", "/media/alice/Backup", 2000000000000, 1500000000000, "ext4")};
  // The lambda copies vols, so the picker lists these three volumes; the lister is reset at the
  // end so later tests see the real volumes.
  SelectDiskViewController::setVolumeListerForTesting([vols] { return vols; });
  QWidget window;
  window.resize(720, 600);
  DiskCopyViewController screen(&window);
  settle(window);
  save(window, "empty.png");

  screen.selectDiskButton(1, screen.selectFromVC()->selectDiskBut());
  QTest::qWait(120);
  ASSERT_TRUE(screen.popoverController()->popoverIsVisible());
  save(*screen.popoverController()->popoverWindow(), "drive-picker.png");
  screen.doSelectDiskWithVolume(vols[1]);
  screen.selectDiskButton(2, screen.selectToVC()->selectDiskBut());
  screen.doSelectDiskWithVolume(vols[2]);
  QTest::qWait(80);
  save(window, "both-chosen.png");

  // The copy-mode menu, a pop-up of its own.
  screen.lComboBox()->openMenu();
  ASSERT_TRUE(screen.lComboBox()->menu());
  QMenu& modes = *screen.lComboBox()->menu();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&modes));
  save(modes, "copy-mode-menu.png");
  modes.close();

  screen.selectDiskButton(2, screen.selectToVC()->selectDiskBut());
  screen.doSelectDiskWithVolume(volume("TINY", "/media/alice/TINY", 8000000000, 900000000, "vfat"));
  QTest::qWait(80);
  // Too little space may open an error dialog; it is closed when present so the shot shows the
  // screen itself.
  if (screen.errorVC()) screen.errorVC()->closeWindow();
  save(window, "too-little-space.png");

  // Dropped files that fit, then the destination fills up while the screen is shown.
  QTemporaryDir dropped;
  const QString photo = DiskCopyTest::file(dropped.path() + "/beach.jpg", QByteArray(3 << 20, 'p'));
  // freeBytes reads this variable by reference, so changing it later changes what the screen reads
  // on its next refresh.
  qint64 destinationFree = 900000000;
  DiskCopyViewController::Services services;
  services.openUrl = [](const QUrl&) { return true; };
  services.openFolder = [](const QString&) {};
  services.now = [] { return QDateTime::currentDateTime(); };
  services.freeBytes = [&destinationFree](const QString&) { return destinationFree; };
  screen.setServicesForTesting(services);
  screen.selectFromVC()->viewDragAction({photo});
  ASSERT_TRUE(ScreenTest::waitFor([&] { return screen.selectFilesSize() > 0; }));
  ASSERT_TRUE(screen.errorView()->isHidden());
  // 1200000 bytes free is less than the 3 MiB photo (3145728 bytes), so after the refresh the
  // error view must show.
  destinationFree = 1200000;
  int reads = 0;
  // Connected before refreshDestinationFree, so a signal sent during the call is still counted.
  QObject::connect(&screen, &DiskCopyViewController::destinationFreeRead, [&] { ++reads; });
  screen.refreshDestinationFree();
  ASSERT_TRUE(ScreenTest::waitFor([&] { return reads > 0; }));
  ASSERT_FALSE(screen.errorView()->isHidden());
  QTest::qWait(80);
  save(window, "destination-filled-up.png");
  screen.closeDiskValue(1);

  QTemporaryDir dir;
  for (const char* f : {"Holidays/beach.jpg", "Holidays/hills.jpg", "report.pdf", "notes.txt", "Projects/a/b.c"})
    DiskCopyTest::file(dir.path() + "/" + f, QByteArray(4096 * (1 + int(qstrlen(f))), 'x'));
  auto* chooser = new DiskListVC;
  QPointer<StatusAttachedWindow> host = presentDialog(chooser, &window);
  chooser->showDetailWithPath(dir.path());
  ListFileViewController* list = chooser->listFileVC();
  // The listing must report 100 before the tree is reloaded and the first root node's state is
  // changed.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return list->controller()->getProgress() >= 100; }));
  list->reloadTreeList();
  list->changeNodeState(list->rootNodeArr()->at(0));
  settle(*host);
  save(*host, "file-chooser.png");
  chooser->closeWindow();

  auto* pro = new CopyProgreViewController;
  QPointer<StatusAttachedWindow> proHost = presentDialog(pro, &window);
  pro->changePathValue("/media/alice/PHOTOS/Holidays/beach.jpg");
  pro->changeProValue(40);
  settle(*proHost);
  save(*proHost, "progress.png");
  pro->showFailViewWithDetail(QStringLiteral("The volume of your Desktop is full. 4 items could not be copied. What "
                                            "was copied is in \u201C/home/alice/Desktop/Yarrowby(2026-03-14 09:26:53)\u201D."));
  pro->setFailedItems({QStringLiteral("/media/alice/PHOTOS/Albums \u2014 changed since it was chosen"),
                       QStringLiteral("/media/alice/PHOTOS/Holidays/beach.jpg \u2014 not copied: the destination drive is full"),
                       QStringLiteral("/media/alice/PHOTOS/Holidays/Raw \u2014 not copied: the destination drive is full "
                                      "(with the 12 items in it)"),
                       QStringLiteral("/media/alice/PHOTOS/tty0 \u2014 devices and sockets are not copied")});
  QTest::qWait(80);
  save(*proHost, "progress-failed.png");
  pro->closeWindow();
  // A second dialog shows the success face, since the first was closed after its failure face.
  auto* ok = new CopyProgreViewController;
  QPointer<StatusAttachedWindow> okHost = presentDialog(ok, &window);
  ok->changeProValue(100);
  ok->setLocationText(QStringLiteral("Everything is in \u201C/media/alice/BACKUP/Yarrowby(2026-03-14 09:26:53)\u201D."));
  ok->showSuccessView();
  settle(*okHost);
  save(*okHost, "progress-done.png");
  ok->closeWindow();
  SelectDiskViewController::setVolumeListerForTesting({});
}
