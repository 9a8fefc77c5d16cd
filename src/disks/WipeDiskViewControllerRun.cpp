// The engine half of the wipe screen: a confirmed run, its progress dialog, its end, and what is
// left to clean up when the program goes.
#include "WipeDiskViewController.h"

#include "DoDataBase.h"
#include "PlainRemoval.h"
#include "PublicUtilities.h"
#include "RemoveFileAndFolder.h"
#include "WipeResultDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <sys/stat.h>

void WipeDiskViewController::makeSureToWipeSelectVolume() { startRun(WipeRun::Mode::HardDrive); }

void WipeDiskViewController::makeSureToWipeFreeSpaceSelectVolume() { startRun(WipeRun::Mode::FreeSpace); }

WipeProgressDialog* WipeDiskViewController::progressDialog() const {
  if (runMode_ == WipeRun::Mode::HardDrive) return wipeDiskProVC_.data();
  return wipeFreeSpaceVC_.data();
}

void WipeDiskViewController::startRun(WipeRun::Mode mode) {
  if (run_) return;
  // The target is fixed now: later scans and mount events never change what this run works on.
  runTarget_ = WipeTarget::snapshot(selectVolumeObj_);
  runMode_ = mode;
  isCancelEraser_ = false;
  errorString_.clear();
  isRounding_ = true;
  if (superDelegate_) superDelegate_->canChangeType(false);

  run_ = new WipeRun(mode, runTarget_, RemoveFileAndFolder::getEraserTimes(), this);
  run_->setFillUnit(fillUnit_);
  connect(run_, &WipeRun::folderMade, this, [this](const QString& path) { wipeScanPathStr_ = path; });
  connect(run_, &WipeRun::progress, this, [this](float percent, const QString& text) {
    if (WipeProgressDialog* d = progressDialog()) d->setRemoveProgress(percent, text);
  });
  connect(run_, &WipeRun::finished, this, &WipeDiskViewController::runFinished);

  WipeProgressDialog* dialog = nullptr;
  if (mode == WipeRun::Mode::HardDrive) {
    auto* d = new WipeDiskProViewController;
    d->setDelegate(this);
    wipeDiskProVC_ = d;
    dialog = d;
  } else {
    auto* d = new WipeFreeSpaceProViewController;
    d->setDelegate(this);
    wipeFreeSpaceVC_ = d;
    dialog = d;
  }
  run_->start();
  // Runs until the run closes the dialog; the run goes on from events meanwhile.
  present(dialog);
}

void WipeDiskViewController::cancelWipeDiskButtonAction() {
  isCancelEraser_ = true;
  if (run_) run_->cancel();
}

void WipeDiskViewController::cancelWipeSpaceButtonAction() { cancelWipeDiskButtonAction(); }

void WipeDiskViewController::runFinished(const QString& errorString) {
  errorString_ = errorString;
  if (WipeProgressDialog* d = progressDialog()) d->closeWindow();
  QTimer::singleShot(endDelayMs_, this, &WipeDiskViewController::showComplite);
}

void WipeDiskViewController::showComplite() {
  if (isCancelEraser_) errorString_ = FreeSpaceFill::cancelledText();
  showEndEraser();
}

void WipeDiskViewController::showEndEraser() {
  if (superDelegate_) superDelegate_->canChangeType(true);
  if (run_) {
    run_->deleteLater();
    run_ = nullptr;
  }
  const bool freeSpace = runMode_ == WipeRun::Mode::FreeSpace;
  const bool failed = !errorString_.isEmpty();
  const QString result = failed ? QStringLiteral("Failed") : QStringLiteral("Erased");
  // Recorded before the result is shown, so that quitting over the result dialog loses nothing.
  const bool recorded =
      DoDataBase::returnDoDataBase()->writeWipeVolumesOrFree(runTarget_.volume.volumeName, result, freeSpace);
  PublicUtilities::writeUpDataHistoryStr(QStringLiteral("WipeVolumeHistory"), QStringLiteral("1"));
  changeHistoryButtonState();
  isRounding_ = false;
  // Sizes changed: the table shows them afresh.
  getallVolumes();

  WipeResultDialog* dialog = nullptr;
  if (failed) {
    failNodeLabel_->setVisible(isCancelEraser_);
    dialog = new WipeFailViewController;
  } else {
    failNodeLabel_->hide();
    auto* d = new WipeSuccessViewController;
    d->nodeLabel()->setText(freeSpace ? QStringLiteral("The deleted/lost data on the hard drive has been successfully erased.")
                                      : QStringLiteral("All the data on the selected hard drive has been successfully erased."));
    dialog = d;
  }
  if (!recorded)
    dialog->nodeLabel()->setText(dialog->nodeLabel()->text() + QLatin1Char(' ') + DoDataBase::writeFailedText());
  present(dialog);
}

void WipeDiskViewController::endAppRemoveFolder() {
  // A fill still going stops here and removes its own folder before this returns.
  if (run_) run_->stopAndWait();
  if (wipeScanPathStr_.isEmpty() || QFileInfo(wipeScanPathStr_).fileName() != FillPlan::folderName()) return;
  const std::string path = QFile::encodeName(wipeScanPathStr_).toStdString();
  struct stat st {};
  // Only a real folder of that name is ours to remove; a link is never followed.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) PlainRemoval::removeTree(path, st);
}
