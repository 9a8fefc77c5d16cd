// The engine half of the wipe screen: a confirmed run, its progress dialog, its end, and what is
// left to clean up when the program goes.
#include "WipeDiskViewController.h"

#include "DiskQueries.h"
#include "DoDataBase.h"
#include "OffGuiThread.h"
#include "PlainRemoval.h"
#include "PublicUtilities.h"
#include "RemoveFileAndFolder.h"
#include "WipeResultDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include <sys/stat.h>

QString WipeDiskViewController::partlyErasedText(qint64 keptFree) {
  return QStringLiteral("Partly erased: %1 kept free for the system").arg(DiskQueries::byteToSizeWithByte(quint64(keptFree)));
}

QString WipeDiskViewController::partlyErasedEndText(qint64 keptFree) {
  return QStringLiteral(
             "The free space has been erased, except %1 that the volume's system folders need to keep free: that "
             "part was not overwritten.")
      .arg(DiskQueries::byteToSizeWithByte(quint64(keptFree)));
}

QString WipeDiskViewController::partlyErasedUnreachedText(qint64 unreached, const QString& why) {
  return QStringLiteral("Partly erased: %1 could not be reached").arg(DiskQueries::byteToSizeWithByte(quint64(unreached))) +
         (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
}

QString WipeDiskViewController::partlyErasedUnreachedEndText(qint64 unreached, const QString& why) {
  return QStringLiteral("The free space has been erased, except %1 that could not be reached%2: that part was not "
                        "overwritten.")
      .arg(DiskQueries::byteToSizeWithByte(quint64(unreached)),
           why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
}

namespace {
const char kInRecords[] = "data kept inside file records is not overwritten on this volume";
}  // namespace

QString WipeDiskViewController::partlyErasedInRecordsText() {
  return QStringLiteral("Partly erased: ") + QLatin1String(kInRecords);
}

QString WipeDiskViewController::partlyErasedInRecordsEndText() {
  return QStringLiteral(
      "The free space has been erased, but this volume keeps the data of small files inside their file records, "
      "where no fill reaches: what deleted small files held there was not overwritten.");
}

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
  keptFree_ = 0;
  unreached_ = 0;
  unreachedWhy_.clear();
  dataInRecords_ = false;
  written_ = 0;
  runUnrecorded_ = true;
  isRounding_ = true;
  if (superDelegate_) superDelegate_->canChangeType(false);

  run_ = new WipeRun(mode, runTarget_, RemoveFileAndFolder::getEraserTimes(), this);
  run_->setFillUnit(fillUnit_);
  run_->setAtFillProgressForTesting(atFillProgress_);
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
  keptFree_ = run_ ? run_->keptFreeBytes() : 0;
  unreached_ = run_ ? run_->unreachedBytes() : 0;
  unreachedWhy_ = run_ ? run_->unreachedWhy() : QString();
  dataInRecords_ = run_ && run_->leavesDataInRecords();
  written_ = run_ ? run_->bytesWritten() : 0;
  if (WipeProgressDialog* d = progressDialog()) d->closeWindow();
  QTimer::singleShot(endDelayMs_, this, &WipeDiskViewController::showComplite);
}

void WipeDiskViewController::showComplite() {
  if (isCancelEraser_) errorString_ = FreeSpaceFill::cancelledText();
  showEndEraser();
}

QString WipeDiskViewController::runResultText() const {
  const bool cancelled = isCancelEraser_ || errorString_ == FreeSpaceFill::cancelledText();
  // A stopped fill says how much free space it had overwritten by then.
  if (cancelled)
    return written_ > 0 ? QStringLiteral("Cancelled: %1 written").arg(DiskQueries::byteToSizeWithByte(quint64(written_)))
                        : QStringLiteral("Cancelled");
  if (!errorString_.isEmpty()) return QStringLiteral("Failed");
  // Both are named when both happened: free space kept for the system and space not reached.
  QString partly = keptFree_ > 0 ? partlyErasedText(keptFree_) : QString();
  if (unreached_ > 0) {
    const QString unreached = partlyErasedUnreachedText(unreached_, unreachedWhy_);
    partly = partly.isEmpty() ? unreached : partly + QStringLiteral("; ") + unreached.mid(int(qstrlen("Partly erased: ")));
  }
  if (dataInRecords_) return partly.isEmpty() ? partlyErasedInRecordsText() : partly + QStringLiteral("; ") + QLatin1String(kInRecords);
  return partly.isEmpty() ? QStringLiteral("Erased") : partly;
}

bool WipeDiskViewController::recordRun() {
  if (!runUnrecorded_) return runRecordedOk_;
  runUnrecorded_ = false;
  DoDataBase* history = DoDataBase::returnDoDataBase();
  const QString volume = runTarget_.volume.volumeName;
  const QString result = runResultText();
  const bool freeSpace = runMode_ == WipeRun::Mode::FreeSpace;
  // The history may be held by another program for a moment: not the window's wait.
  runRecordedOk_ = offGuiThread([=] { return history->writeWipeVolumesOrFree(volume, result, freeSpace); });
  if (runRecordedOk_) PublicUtilities::writeUpDataHistoryStr(QStringLiteral("WipeVolumeHistory"), QStringLiteral("1"));
  changeHistoryButtonState();
  return runRecordedOk_;
}

void WipeDiskViewController::showEndEraser() {
  // The program is ending: the run was recorded as it ended, and no result is shown any more.
  if (!runUnrecorded_) return;
  if (superDelegate_) superDelegate_->canChangeType(true);
  if (run_) {
    run_->deleteLater();
    run_ = nullptr;
  }
  const bool freeSpace = runMode_ == WipeRun::Mode::FreeSpace;
  const bool cancelled = isCancelEraser_ || errorString_ == FreeSpaceFill::cancelledText();
  const bool failed = cancelled || !errorString_.isEmpty();
  // Recorded before the result is shown, so that quitting over the result dialog loses nothing.
  const bool recorded = recordRun();
  isRounding_ = false;
  // Sizes changed: the table shows them afresh.
  getallVolumes();

  WipeResultDialog* dialog = nullptr;
  QString text;
  failNodeLabel_->setVisible(cancelled);
  if (failed) {
    auto* d = new WipeFailViewController;
    if (cancelled) {
      d->showAsCancelled();
      text = freeSpace ? QStringLiteral("The erasure was cancelled, so the free space was not wholly erased. The fill "
                                        "files written so far have been removed.")
                       : QStringLiteral("The erasure was cancelled, so the hard drive was not wholly erased.");
    } else {
      text = errorString_;
    }
    dialog = d;
  } else {
    auto* d = new WipeSuccessViewController;
    dialog = d;
    text = keptFree_ > 0 ? partlyErasedEndText(keptFree_) : QString();
    if (unreached_ > 0)
      text = text.isEmpty() ? partlyErasedUnreachedEndText(unreached_, unreachedWhy_)
                            : text + QLatin1Char(' ') + partlyErasedUnreachedEndText(unreached_, unreachedWhy_)
                                                            .replace(QStringLiteral("The free space has been erased, except"),
                                                                     QStringLiteral("Nor was"));
    // Anything left unerased is no success: the dialog says so in its title and mark.
    if (keptFree_ > 0 || unreached_ > 0 || dataInRecords_) d->showAsPartial();
    if (dataInRecords_)
      text = text.isEmpty() ? partlyErasedInRecordsEndText()
                            : text + QStringLiteral(" Nor was what deleted small files left inside the file records of "
                                                    "this volume, where no fill reaches.");
    if (text.isEmpty())
      text = freeSpace ? QStringLiteral("The deleted/lost data on the hard drive has been successfully erased.")
                       : QStringLiteral("All the data on the selected hard drive has been successfully erased.");
  }
  if (!recorded) text += QLatin1Char(' ') + DoDataBase::returnDoDataBase()->writeFailedNow();
  // A damaged history met by this run was set aside: the user hears it now, not later.
  if (const QString keptAs = DoDataBase::returnDoDataBase()->takeSetAsideNotice(); !keptAs.isEmpty())
    text += QLatin1Char(' ') + DoDataBase::setAsideText(keptAs);
  dialog->setText(text);
  present(dialog);
}

void WipeDiskViewController::endAppRemoveFolder() {
  // A fill still going stops here and removes its own folder before this returns. The program
  // ends before a result could be shown (quit, logout, shutdown): the run goes into the history as
  // it ended, a run stopped midway as a cancel, one that had ended with its own result.
  if (run_) {
    if (run_->isRunning()) {
      run_->stopAndWait();
      isCancelEraser_ = true;
    }
    if (runUnrecorded_) {
      keptFree_ = run_->keptFreeBytes();
      unreached_ = run_->unreachedBytes();
      unreachedWhy_ = run_->unreachedWhy();
      dataInRecords_ = run_->leavesDataInRecords();
      written_ = run_->bytesWritten();
    }
  }
  recordRun();
  if (wipeScanPathStr_.isEmpty() || QFileInfo(wipeScanPathStr_).fileName() != FillPlan::folderName()) return;
  const std::string path = QFile::encodeName(wipeScanPathStr_).toStdString();
  struct stat st {};
  // Only a real folder of that name is ours to remove; a link is never followed.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) PlainRemoval::removeTree(path, st);
}
