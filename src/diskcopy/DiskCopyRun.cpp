/*
 * Drives a copy from the disk copy screen: selection, confirmation, the destination folder, the
 * engine, and the progress dialog. cloneButtonAction scans the source into copyArr_ on first use,
 * and copyFileScanFiles turns the button back on and goes on to doCopyAction. doCopyAction checks
 * that something is selected and asks for confirmation. beginToCopyFiles checks the space again,
 * makes the folder, starts DoCopyFiles and presents the progress dialog. The engine's path,
 * progress, error and finish reports are forwarded to copyProgressVC_, and cancelCopy only sets
 * the engine's cancel flag.
 */
#include "DiskCopyViewController.h"

#include "CopyDestinationFolder.h"
#include "PublicUtilities.h"
#include "TextImageButton.h"

#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <cstring>

void DiskCopyViewController::cloneButtonAction() {
  if (copyArr_) {
    // With a list already built (a finished scan or dropped files), the check runs queued, after
    // the current click has been handled.
    QMetaObject::invokeMethod(this, [this] { doCopyAction(); }, Qt::QueuedConnection);
    return;
  }
  // With neither a list nor a source volume there is nothing to scan.
  if (!fromeVolume_) return;
  copyArr_ = makeFileNodeArray();
  // The button stays off while the scan runs, and copyFileScanFiles turns it back on.
  cloneButton_->setButtonEnabled(false);
  controller_->eumeAllRootFileNodeWithRootArr(copyArr_, fromeVolume_->volumePath, true, true);
}

void DiskCopyViewController::copyFileScanFiles() {
  cloneButton_->setButtonEnabled(true);
  QMetaObject::invokeMethod(this, [this] { doCopyAction(); }, Qt::QueuedConnection);
}

void DiskCopyViewController::doCopyAction() {
  bool any = false;
  if (copyArr_)
    for (const FileNodePtr& n : *copyArr_) any = any || n->state != 0;
  if (!any) {
    showError(QStringLiteral("No file/disk has been selected\u2026"));
    return;
  }
  auto* vc = new CopyMakeSureVC;
  vc->setDelegate(this);
  makeSureVC_ = vc;
  presentDialog(vc, mainWindow());
}

void DiskCopyViewController::beginToCopyFiles() {
  // Both a destination and a list are needed. If either is missing, the confirmation does nothing.
  if (!toVolume_ || !copyArr_) return;
  // The free space may have changed since the drive was chosen.
  const qint64 freeNow = services_.freeBytes(toVolume_->volumePath);
  // A failed read (-1) skips both the display update and the space test, and the folder step
  // decides instead. For example, 5 GB free against need() of 8 GB is refused here.
  if (freeNow >= 0) showDestinationFree(freeNow);
  if (freeNow >= 0 && freeNow < need()) {
    changeCloneButtonActon();
    showError(QStringLiteral("Insufficient disk space on this destination drive, please select another drive."));
    return;
  }
  // The old engine's delegate is cleared before the reset destroys it, so it no longer reports to
  // this screen.
  if (doCopy_) doCopy_->setDelegate(nullptr);
  doCopy_ = std::make_unique<DoCopyFiles>();
  doCopy_->setDelegate(this);
  // The outcomes are checked in order: drive gone, the Desktop fallback too small, then no folder
  // at all. Only a non-empty path goes on to a copy.
  const CopyDestinationFolder::Made made =
      CopyDestinationFolder::create(toVolume_->volumePath, services_.now(), toVolume_->mountDevice, need());
  if (made.volumeGone) {
    // Slot 2 is the destination, so its choice is cleared before the user is told to pick again.
    closeDiskValue(2);
    showError(QStringLiteral("The destination drive is no longer mounted. Please select a destination drive again."));
    return;
  }
  if (made.desktopTooSmall) {
    showError(QStringLiteral("The destination drive could not take the copy, and it does not fit on your Desktop "
                             "either (%1 needed, %2 free there). Nothing was copied.")
                  .arg(PublicUtilities::longlongConvertVolSpace(need()),
                       PublicUtilities::longlongConvertVolSpace(made.desktopRoom)));
    return;
  }
  if (made.path.isEmpty()) {
    showError(QStringLiteral("The folder for the copy could not be created on the destination drive or on your "
                             "Desktop. Nothing was copied."));
    return;
  }
  copyPath_ = made.path;
  copyOnDesktop_ = made.onDesktop;
  doCopy_->setOwnerForCreated(made.owner);
  // The device is passed only for a copy on the drive whose device number is known, that is, not
  // 0.
  if (!made.onDesktop && toVolume_->mountDevice != 0)
    doCopy_->setDestinationDevice(dev_t(toVolume_->mountDevice), toVolume_->volumeMountPoint);

  auto* vc = new CopyProgreViewController;
  vc->setDelegate(this);
  vc->setOpenFolder(services_.openFolder);
  vc->setOpenUrl(copyPath_);
  vc->setLocationText(made.onDesktop ? QStringLiteral("The destination drive could not take the copy, so it is in "
                                                     "\u201C%1\u201D on your Desktop.")
                                                         .arg(copyPath_)
                                     : QStringLiteral("Everything is in \u201C%1\u201D.").arg(copyPath_));
  // copyProgressVC_ is set before the run starts, so the engine's first reports already find the
  // dialog.
  copyProgressVC_ = vc;
  doCopy_->doCopyFilesWithArr(*copyArr_, copyPath_);
  presentDialog(vc, mainWindow());
}

void DiskCopyViewController::copyFileError() {
  // The engine is flagged to stop and the fail face is shown. The finish report later fills in the
  // detail and the list.
  if (doCopy_) doCopy_->setIsCancel(true);
  if (copyProgressVC_) copyProgressVC_->showFailView();
}

void DiskCopyViewController::cancelCopy() {
  // Only flags the engine. The dialog's faces are handled by the dialog itself.
  if (doCopy_) doCopy_->setIsCancel(true);
}

void DiskCopyViewController::topCopyFilePath(const QString& path) {
  if (copyProgressVC_) copyProgressVC_->changePathValue(path);
}

void DiskCopyViewController::topCopyProgress(float percent) {
  if (copyProgressVC_) copyProgressVC_->changeProValue(percent);
}

void DiskCopyViewController::copyFilesFinished(const CopyResult& result) {
  if (!copyProgressVC_) return;
  // This text is used only in the disk-full branch.
  const QString notCopied = result.failed == 1 ? QStringLiteral("1 item could not be copied.")
                                               : QStringLiteral("%1 items could not be copied.").arg(result.failed);
  if (result.ok()) {
    copyProgressVC_->showSuccessView();
    return;
  }
  // One detail is chosen: destination lost, then disk full, then a write failure that is reported
  // only when no item failed and the run was not cancelled (so strerror names the cause), and
  // otherwise the count.
  if (result.destinationLost)
    copyProgressVC_->showFailViewWithDetail(
        QStringLiteral("The destination drive is no longer mounted, or the folder of the copy was removed. The copy "
                       "was stopped."));
  else if (result.diskFull)
    copyProgressVC_->showFailViewWithDetail(
        (copyOnDesktop_ ? QStringLiteral("The volume of your Desktop is full. %1") : QStringLiteral("The destination drive is full. %1"))
            .arg(notCopied));
  else if (result.flushFailed && result.failed == 0 && !result.cancelled)
    copyProgressVC_->showFailViewWithDetail(
        QStringLiteral("The copied data could not be written to the destination drive (%1).")
            .arg(QString::fromLocal8Bit(std::strerror(result.flushError))));
  else
    copyProgressVC_->showFailViewWithCount(result.failed);
  QStringList notCopiedItems;
  for (const CopyFailure& f : result.failures)
    notCopiedItems << QStringLiteral("%1 \u2014 %2").arg(f.displayPath(), f.reason);
  copyProgressVC_->setFailedItems(notCopiedItems);
  // Whatever stopped it, the user learns where the partial copy is.
  if (!result.destinationLost && QFileInfo::exists(copyPath_)) {
    const QString before = copyProgressVC_->failDetailLabel()->text();
    copyProgressVC_->showFailViewWithDetail((before.isEmpty() ? QString() : before + QLatin1Char(' ')) +
                                            QStringLiteral("What was copied is in \u201C%1\u201D.").arg(copyPath_));
  }
}
