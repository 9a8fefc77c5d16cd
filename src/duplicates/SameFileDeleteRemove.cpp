#include "SameFileDeleteViewController.h"

#include "TextImageButton.h"

#include <QLabel>

void SameFileDeleteViewController::removeBtnClicked() {
  if (!bSearchFinished_ || removing_ || model_->tickedCount() == 0) return;
  auto* vc = new MarkSureDeleteVC;
  vc->setDelegate(this);
  presentDialog(vc, mainWindow());
}

void SameFileDeleteViewController::deleteFileButtonAction() {
  if (!bSearchFinished_ || removing_ || model_->tickedCount() == 0) return;
  model_->setCanClick(false);
  removing_ = true;
  deleteButton_->setEnabled(false);
  mainAddButton_->setEnabled(false);
  delDuplicateItems();
}

void SameFileDeleteViewController::delDuplicateItems() {
  // The worker reads this snapshot only; the live tree changes on this thread as files go.
  removeSnapshot_ = DuplicateRemoval::snapshot(*model_);
  removeLeaves_ = model_->allSelectNumArr();
  bStopDelTask_ = false;
  isClickStopRemove_ = false;
  removeFailed_ = 0;
  removeSkipped_ = 0;
  freedBytes_ = 0;
  auto* progress = new DuplicationDetProgressViewController;
  progress->setDelegate(this);
  dupliDetProVC_ = progress;
  twRemoveDupFiles_ = ThreadWorker::workOn(this, "deleteDupFiles", QVariant(), "deleteFinished");
  presentDialog(progress, mainWindow());
}

void SameFileDeleteViewController::deleteDupFiles(const QVariant&, ThreadWorker*) {
  const QList<DuplicateRemoval::Item>& items = removeSnapshot_;
  const qsizetype count = items.size();
  const std::function<bool(const QString&)> remove = services_.removePath;
  for (qsizetype i = 0; i < count; ++i) {
    if (bStopDelTask_.load()) break;
    const DuplicateRemoval::Item& item = items[i];
    uint64_t freed = 0;
    const DuplicateRemoval::Check check = DuplicateRemoval::recheck(item, &freed);
    const bool removed = check == DuplicateRemoval::Check::Ok && remove && remove(item.path);
    const float percent = float(double(i + 1) * 100.0 / double(count));
    QMetaObject::invokeMethod(this, [this, i, removed, check, freed, percent, path = item.path] {
      if (dupliDetProVC_ && percent < 100) dupliDetProVC_->setRemoveProgress(percent, path);
      if (removed) {
        freedBytes_ += freed;
        if (i < removeLeaves_.size()) model_->refreshOutlineView(removeLeaves_[i]);
      } else if (check != DuplicateRemoval::Check::Ok) {
        ++removeSkipped_;
      } else {
        ++removeFailed_;
      }
    }, Qt::QueuedConnection);
  }
}

void SameFileDeleteViewController::deleteFinished() {
  twRemoveDupFiles_.reset();
  // The progress dialog closes whatever the outcome; a dialog still open would hold the screen.
  if (dupliDetProVC_) dupliDetProVC_->closeWindow();
  dupliDetProVC_ = nullptr;
  removeSnapshot_.clear();
  removeLeaves_.clear();
  if (isClickStopRemove_) {
    model_->updateCheckBox();
    auto* fail = new DuplicationDetFailViewController;
    dupliDetFailVC_ = fail;
    finishRemoval();
    presentDialog(fail, mainWindow());
    return;
  }
  alertCanNotRemoveSome();
}

void SameFileDeleteViewController::alertCanNotRemoveSome() {
  if (model_->tickedCount() > 0) {
    auto* fail = new DuplicationDetFailViewController;
    QStringList text;
    if (removeFailed_ > 0) text << QStringLiteral("Some files that require admin access can't be removed!");
    if (removeSkipped_ > 0)
      text << QStringLiteral("Some files were left in place: they changed since the search, or no other copy of them "
                             "is left.");
    fail->setFailNode(text.join(QLatin1Char('\n')));
    dupliDetFailVC_ = fail;
    model_->updateCheckBox();
    finishRemoval();
    presentDialog(fail, mainWindow());
  } else {
    auto* success = new DuplicationDetSuccessViewController(freedBytes_);
    dupliDetSucVC_ = success;
    model_->updateCheckBox();
    finishRemoval();
    presentDialog(success, mainWindow());
  }
}

void SameFileDeleteViewController::finishRemoval() {
  removing_ = false;
  model_->setCanClick(true);
  mainAddButton_->setEnabled(true);
  isClickStopRemove_ = false;
  changeAllSelectCheckBoxState();
  showSummary();
  setRemoveButtonState();
  if (!model_->hasGroups() && delegate_) delegate_->backButtonAction();
}

void SameFileDeleteViewController::cancelDetDuplicationButtonAction() {
  bStopDelTask_ = true;
  isClickStopRemove_ = true;
}
