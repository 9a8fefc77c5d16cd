// The shredder screen's erasure run: confirmation, progress, engine, history, result.
#include "FileEraserViewController.h"

#include "FileEraserFailViewController.h"
#include "FileEraserListModel.h"
#include "FileEraserSuccessViewController.h"
#include "FileObjHistory.h"
#include "NativeName.h"
#include "OffGuiThread.h"
#include "PublicUtilities.h"
#include "TextImageButton.h"

#include <QLabel>

void FileEraserViewController::eraserNowButtonAction() {
  if (tickedItems().isEmpty()) return;
  auto* vc = new MakeSureFileEraserViewControoler;
  vc->setDelegate(this);
  makeSureVC_ = vc;
  presentDialog(vc, mainWindow());
}

void FileEraserViewController::makeSureToEraserSelectFiles() {
  auto* vc = new FileEraserProgressViewController;
  vc->setDelegate(this);
  fileEraserProVC_ = vc;
  doEraserSelectFiles();
  // The run reports through queued calls only, so its end always comes after this dialog has
  // started; a run that is over by then closes a dialog that is not yet running, and
  // presentDialog returns at once.
  presentDialog(vc, mainWindow());
}

void FileEraserViewController::doEraserSelectFiles() {
  isCancel_ = false;
  isFailedEraser_ = false;
  deleteErrorArr_.clear();
  if (removeFileAndFolder_) removeFileAndFolder_->setDelegate(nullptr);
  removeFileAndFolder_ = std::make_unique<RemoveFileAndFolder>();
  removeFileAndFolder_->setDelegate(this);
  if (!srmPath_.isEmpty()) removeFileAndFolder_->setSrmPath(srmPath_);
  if (superDelegate_) superDelegate_->canChangeType(false);
  setEraserTime();
  // The folders are expanded on the run's own thread: a large tree never stalls the window.
  removeFileAndFolder_->beginWithChosenItems(tickedItems());
}

void FileEraserViewController::cancelEraserButtonAction(QObject*) { cancelShred(); }

void FileEraserViewController::cancelShred() {
  isCancel_ = true;
  if (removeFileAndFolder_) removeFileAndFolder_->isCancel();
}

void FileEraserViewController::removeProgress(float percent, const QString& path, int index) {
  if (!fileEraserProVC_ || !removeFileAndFolder_) return;
  const int count = int(removeFileAndFolder_->allFilesArr().size());
  fileEraserProVC_->setRemoveProgress(percent < 2 ? 2 : percent, path,
                                      QStringLiteral("%1 of %2 items").arg(index).arg(count));
}

void FileEraserViewController::haveFailEraser() { isFailedEraser_ = true; }

void FileEraserViewController::removeObjEnd(const FileObjList&) {
  if (fileEraserProVC_) fileEraserProVC_->closeWindow();
  stopEraserTimer();
  if (superDelegate_) superDelegate_->canChangeType(true);

  // Judged by effect, and recorded before anything waits on the user, so that a quit at the
  // result dialog loses nothing.
  deleteErrorArr_ = tickedItems();
  FileObjHistory::judge(deleteErrorArr_, removeFileAndFolder_ ? removeFileAndFolder_->allFilesArr() : FileObjList());
  bool anyLeft = false;
  QStringList reasons;
  for (const FileObjPtr& f : deleteErrorArr_) {
    anyLeft = anyLeft || !FileObjHistory::erased(*f);
    if (!FileObjHistory::erased(*f) && f->failStr != QLatin1String("Failed"))
      reasons << QStringLiteral("%1: %2").arg(NativeName::shown(f->name), f->failStr);
  }
  DoDataBase* history = DoDataBase::returnDoDataBase();
  const QVector<HistoryItem> runItems = FileObjHistory::toHistoryItems(deleteErrorArr_);
  // The history may be held by another program for a moment: not the window's wait.
  const bool recorded = offGuiThread([history, &runItems] { return history->writePlistForHistoryWithArr(runItems); });
  // The new-history mark means there is a new run to see.
  if (recorded) PublicUtilities::writeUpDataHistoryStr(QStringLiteral("WipeFileHistory"), QStringLiteral("1"));
  changeHistoryButtonState();
  const QString keptAs = DoDataBase::returnDoDataBase()->takeSetAsideNotice();

  DialogViewController* result = nullptr;
  if (isFailedEraser_ || isCancel_ || anyLeft) {
    if (fileEraserFailVC_) fileEraserFailVC_->closeWindow();
    auto* vc = new FileEraserFailViewController;
    vc->failNode()->setVisible(isCancel_);
    if (!recorded) reasons << history->writeFailedNow();
    if (!keptAs.isEmpty()) reasons << DoDataBase::setAsideText(keptAs);
    vc->setReasons(reasons);
    fileEraserFailVC_ = vc;
    result = vc;
  } else {
    if (fileEraserSuccessVC_) fileEraserSuccessVC_->closeWindow();
    auto* vc = new FileEraserSuccessViewController;
    QStringList notes;
    if (!recorded) notes << history->writeFailedNow();
    if (!keptAs.isEmpty()) notes << DoDataBase::setAsideText(keptAs);
    if (!notes.isEmpty()) vc->setNote(notes.join(QLatin1Char(' ')));
    fileEraserSuccessVC_ = vc;
    result = vc;
  }
  // The list stays in view behind the result until the user has read it and pressed OK.
  const QPointer<StatusAttachedWindow> host = presentDialog(result, mainWindow());
  if (host && !host->isClosed())
    connect(host, &StatusAttachedWindow::windowWillClose, this, [this] { emptyListButtonAction(); });
  else
    emptyListButtonAction();
}

QString FileEraserViewController::elapsedText(int seconds) {
  const int h = seconds / 3600;
  const int m = seconds / 60 % 60;
  const int s = seconds % 60;
  return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

void FileEraserViewController::setEraserTime() {
  eraserTimeR_ = 0;
  eraserTimer_.stop();
  eraserTimer_.start();
  // The first tick comes at once: the counter starts at 0:00:01.
  showProgressValue();
}

void FileEraserViewController::stopEraserTimer() { eraserTimer_.stop(); }

void FileEraserViewController::showProgressValue() {
  ++eraserTimeR_;
  if (fileEraserProVC_) fileEraserProVC_->setUsedTimeLabelValue(elapsedText(eraserTimeR_));
}
