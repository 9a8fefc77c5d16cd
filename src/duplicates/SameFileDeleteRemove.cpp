#include "SameFileDeleteViewController.h"

#include "TextImageButton.h"

#include <QLabel>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void SameFileDeleteViewController::removeBtnClicked() {
  if (!bSearchFinished_ || removing_ || model_->tickedCount() == 0) return;
  // What will really happen: the ticked files, and the groups that lose every copy.
  QStringList whole;
  bool partly = false;
  QSet<const TreeNode*> seen;
  for (const TreeNodePtr& leaf : model_->allSelectNumArr()) {
    const TreeNodePtr group = leaf->nodeParent();
    if (!group || seen.contains(group.get())) continue;
    seen.insert(group.get());
    bool all = true;
    for (const TreeNodePtr& copy : group->children()) all = all && model_->isTicked(copy.get());
    const auto* d = dynamic_cast<const SimpleNodeData*>(group->nodeData());
    if (all && d) whole << d->name();
    else partly = true;
  }
  auto* vc = new MarkSureDeleteVC;
  vc->setRemoval(model_->tickedCount(), whole, partly);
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
  removeStayed_.clear();
  removeDenied_ = false;
  freedBytes_ = 0;
  removeJobDone_ = false;
  removeDrain_.start(kRemoveDrainInterval);
  auto* progress = new DuplicationDetProgressViewController;
  progress->setDelegate(this);
  dupliDetProVC_ = progress;
  twRemoveDupFiles_ = ThreadWorker::workOn(this, "deleteDupFiles", QVariant(), "deleteFinished");
  presentDialog(progress, mainWindow());
}

void SameFileDeleteViewController::deleteDupFiles(const QVariant&, ThreadWorker*) {
  const QList<DuplicateRemoval::Item>& items = removeSnapshot_;
  const qsizetype count = items.size();
  const auto remove = services_.removeItem;
  // Copies are taken one at a time, in order, by a few threads at once: most of a removal is the
  // file system looking names up and giving inodes back, which runs side by side, and no copy
  // waits for another (a kept copy is never one this run removes). A short run keeps to one.
  std::atomic<qsizetype> next{0};
  qsizetype done = 0;
  auto work = [&] {
    // One remover per thread: who the user is and the open folders serve every copy it takes.
    DuplicateRemoval::Remover remover;
    runRemover_ = &remover;
    for (;;) {
      if (bStopDelTask_.load()) break;
      const qsizetype i = next.fetch_add(1);
      if (i >= count) break;
      DuplicateRemoval::Outcome outcome =
          remove ? remove(items[i]) : DuplicateRemoval::Outcome{false, QStringLiteral("no remover"), 0};
      std::lock_guard lock(removeResultsMutex_);
      const float percent = float(double(++done) * 100.0 / double(count));
      removeResults_.push_back({i, std::move(outcome), percent});
    }
    runRemover_ = nullptr;
  };
  const qsizetype helpers =
      std::min<qsizetype>({qsizetype(kRemoveThreads), qsizetype(std::max(1U, std::thread::hardware_concurrency())),
                           count / kCopiesPerRemoveThread}) - 1;
  std::vector<std::thread> threads;
  for (qsizetype t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

void SameFileDeleteViewController::drainRemoveResults() {
  // The results so far are taken in one go and the outline changes once for all of them: each
  // change makes the outline lay out all its rows again. A slice at a time, so that a long
  // removal never holds the interface; the end is handled once every result is in.
  std::deque<RemoveResult> slice;
  bool more;
  {
    std::lock_guard lock(removeResultsMutex_);
    const size_t n = std::min(removeResults_.size(), kRemoveSlice);
    slice.assign(removeResults_.begin(), removeResults_.begin() + qsizetype(n));
    removeResults_.erase(removeResults_.begin(), removeResults_.begin() + qsizetype(n));
    more = !removeResults_.empty();
  }
  QList<TreeNodePtr> gone;
  QString lastPath;
  float lastPercent = -1;
  for (const RemoveResult& r : slice) {
    // A bundle removed in part gave back what went.
    freedBytes_ += r.outcome.freed;
    if (r.outcome.removed) {
      if (r.index < removeLeaves_.size()) gone.append(removeLeaves_[r.index]);
    } else if (r.index < removeSnapshot_.size()) {
      removeStayed_.append({removeSnapshot_[r.index].ticked.shown, r.outcome.reason});
      removeDenied_ = removeDenied_ || r.outcome.denied;
    }
    if (r.index < removeSnapshot_.size()) lastPath = removeSnapshot_[r.index].ticked.shown;
    lastPercent = r.percent;
  }
  if (!gone.isEmpty()) model_->refreshOutlineView(gone);
  if (dupliDetProVC_ && lastPercent >= 0 && lastPercent < 100) dupliDetProVC_->setRemoveProgress(lastPercent, lastPath);
  // What is left is taken at the next turn of the event loop rather than after the usual wait.
  removeDrain_.setInterval(more ? 0 : kRemoveDrainInterval);
  if (!more && removeJobDone_) {
    std::lock_guard lock(removeResultsMutex_);
    more = !removeResults_.empty();
  }
  if (!more && removeJobDone_) {
    removeDrain_.stop();
    deleteFinishedAfterResults();
  }
}

void SameFileDeleteViewController::deleteFinished() {
  twRemoveDupFiles_.reset();
  removeJobDone_ = true;
  // What is left, and the end, are taken at the next turn of the event loop, not after the wait.
  removeDrain_.start(0);
}

void SameFileDeleteViewController::deleteFinishedAfterResults() {
  // The progress dialog closes whatever the outcome; a dialog still open would hold the screen.
  if (dupliDetProVC_) dupliDetProVC_->closeWindow();
  dupliDetProVC_ = nullptr;
  removeSnapshot_.clear();
  removeLeaves_.clear();
  // The copies still there keep their ticks: only what was removed has left the list.
  if (isClickStopRemove_) {
    auto* fail = new DuplicationDetFailViewController;
    fail->setStayedFiles(removeStayed_);
    dupliDetFailVC_ = fail;
    finishRemoval();
    presentDialog(fail, mainWindow());
    return;
  }
  alertCanNotRemoveSome();
}

void SameFileDeleteViewController::alertCanNotRemoveSome() {
  if (model_->tickedCount() > 0 || !removeStayed_.isEmpty()) {
    auto* fail = new DuplicationDetFailViewController;
    fail->setTitle(QStringLiteral("Some files were not removed"));
    // The old notice is kept where it is true: the system refused some file.
    fail->setFailNode(removeDenied_ ? QStringLiteral("Some files that require admin access can't be removed!")
                              : QStringLiteral("These files are still there:"));
    fail->setStayedFiles(removeStayed_);
    dupliDetFailVC_ = fail;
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
