/*
 * Drives a duplicate scan from the folder choice to the result page. A folder picked in the
 * chooser or dropped on the start page goes through updatePathString and searchBtnClicked. That
 * builds a fresh DuplicateFilesOpt and runs searchDuplicateFiles on a ThreadWorker, while the 100
 * ms newTimer_ polls getPathForSreachDuplicate for progress and the current file. When the worker
 * returns, searchFinished hands the categories and left-out counts to the model and labels; one
 * second later delayBtnChangeStateTime marks the search finished and asks the delegate for the
 * detail view. Stopping sets isStopScan_, halts the engine and goes back after 1.5 s instead.
 */
#include "SameFileDeleteViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "ProgressView.h"
#include "TextImageButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QtDebug>
#include <utility>

void SameFileDeleteViewController::clickScanBtn() {
  // Ignored while a scan or a removal runs, and when no chooser service is set.
  if (!bSearchFinished_ || removing_ || !services_.chooseFolder) return;
  const QString path = services_.chooseFolder(mainWindow(), searchPath_);
  // An empty answer from the chooser leaves the path and the page as they were.
  if (path.isEmpty()) return;
  updatePathString(path);
  searchBtnClicked();
  // The delegate switches to the progress page only after the worker has been started.
  if (delegate_) delegate_->changeToProgressView();
}

void SameFileDeleteViewController::viewDragAction(const QString& folder) {
  if (!bSearchFinished_ || removing_) return;
  const QFileInfo info(folder);
  // Only an existing directory starts a scan; a dropped file or a path that no longer exists is
  // ignored.
  if (!info.exists() || !info.isDir()) return;
  updatePathString(folder);
  searchBtnClicked();
  if (delegate_) delegate_->changeToProgressView();
}

void SameFileDeleteViewController::updatePathString(const QString& path) {
  // Clears a stop left by an earlier scan, so that searchBtnClicked does not pass it on to the new
  // engine.
  isStopScan_ = false;
  progressBar_->changeProgressValue(0);
  scanProgress_.reset();
  // A path over 25 characters shows its first 25 plus "...", e.g. a 40-character path shows as 28
  // characters; the full path stays in the tool tip.
  titleLabel_->setText(path.size() > 25 ? path.left(25) + QStringLiteral("...") : path);
  titleLabel_->setToolTip(path);
  searchPath_ = path;
}

void SameFileDeleteViewController::searchBtnClicked() {
  // bSearchFinished_ stays false from here until delayBtnChangeStateTime, which keeps every entry
  // point above from starting a second scan.
  if (!bSearchFinished_ || removing_) return;
  bSearchFinished_ = false;
  deleteButton_->setEnabled(false);
  setHeaderBoxImage(QStringLiteral("checkbox_no"));
  model_->resetOulineView();
  leftOutLabel_->clear();
  leftOutLabel_->hide();
  // The bar starts at 5, and getPrograss keeps the running animation until the engine reports more
  // than 5.
  progressBar_->changeProgressValue(5);
  scanProgress_.reset();
  shownProgress_ = 0;
  animation_->show();
  animation_->start();

  // The engine is made here, before its thread starts, so that the poll never meets it half made.
  twDuplicateSearch_.reset();
  duplicateOpt_ = std::make_unique<DuplicateFilesOpt>();
  duplicateOpt_->setSearchOption({});
  duplicateOpt_->setIconProvider(nullptr);
  // A stop requested before this engine existed is passed on to it.
  if (isStopScan_) duplicateOpt_->stopSearch();
  // searchPath_ is the worker's argument, and searchFinished is invoked by name once it returns.
  twDuplicateSearch_ = ThreadWorker::workOn(this, "searchDuplicateFiles", searchPath_, "searchFinished");
  newTimer_.start();
}

// Runs on the worker thread; it writes only the engine and the two found* fields, which
// searchFinished reads after the worker has returned.
void SameFileDeleteViewController::searchDuplicateFiles(const QVariant& path, ThreadWorker*) {
  duplicateOpt_->beginSearchAtPath(path.toString(), 0);
  // The result tree and its categories are built here too, so that the interface only takes
  // them over; icons are looked up when rows are shown.
  std::shared_ptr<SimpleTreeNode> root;
  // On failure the root is null rather than partly filled.
  if (!duplicateOpt_->getDuplicateFiles(root)) root.reset();
  foundCategories_ = DuplicateOutlineModel::splitIntoCategories(root);
  foundLeftOut_ = duplicateOpt_->leftOut();
}

QString SameFileDeleteViewController::leftOutText(uint64_t folders, uint64_t files) {
  QStringList parts;
  // Each count is named only when non-zero, in the singular for exactly one.
  if (folders) parts << QStringLiteral("%1 %2").arg(folders).arg(folders == 1 ? "folder" : "folders");
  if (files) parts << QStringLiteral("%1 %2").arg(files).arg(files == 1 ? "file" : "files");
  if (parts.isEmpty()) return {};
  // E.g. 2 folders and 1 file give "2 folders and 1 file could not be read and were left out of
  // the search."; both zero give an empty string.
  return QStringLiteral("%1 could not be read and %2 left out of the search.")
      .arg(parts.join(QStringLiteral(" and ")), folders + files == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

void SameFileDeleteViewController::getPrograss() {
  if (!duplicateOpt_) return;
  // A progress source set for testing replaces the engine's percentage.
  const unsigned engine = progressSource_ ? progressSource_() : duplicateOpt_->getProgress();
  shownProgress_ = scanProgress_.next(engine);
  // Once the shown value has reached an engine value above 5, the running animation stops and
  // shows that percentage instead.
  if (engine > 5 && shownProgress_ == float(engine)) {
    animation_->stopTimer();
    animation_->baseNumberSetPrograss(int(engine));
  }
  progressBar_->changeProgressValue(shownProgress_);
}

// Called by newTimer_ every 100 ms while a scan runs.
void SameFileDeleteViewController::getPathForSreachDuplicate() {
  getPrograss();
  if (!duplicateOpt_) return;
  const QString current = duplicateOpt_->getCurrentSearchFile();
  nameTextStr_->setText(nameTextStr_->fontMetrics().elidedText(current, Qt::ElideMiddle, nameTextStr_->width()));
  nameTextStr_->setToolTip(current);
  const QFileInfo info(current);
  // Folders take the style's folder icon; files go through the per-extension cache of iconForPath.
  const QIcon icon = info.isDir() ? style()->standardIcon(QStyle::SP_DirIcon) : iconForPath(current, QString());
  imageView_->setPixmap(icon.pixmap(QSize(120, 120)));
}

void SameFileDeleteViewController::searchFinished() {
  // The worker has returned: what it built is this thread's now.
  twDuplicateSearch_.reset();
  // The engine's root is decoded from the local 8-bit encoding; with no engine the shown root is
  // empty.
  model_->setShownRoot(duplicateOpt_ ? QString::fromLocal8Bit(duplicateOpt_->searchRoot()) : QString());
  // std::exchange moves the categories into the model and leaves the field empty for the next
  // scan.
  model_->setResult(std::exchange(foundCategories_, {}), searchPath_);
  const DuplicateFilesOpt::LeftOut leftOut = std::exchange(foundLeftOut_, {});
  const QString note = leftOutText(leftOut.folders, leftOut.files);
  leftOutLabel_->setText(note);
  leftOutLabel_->setToolTip(note);
  leftOutLabel_->setVisible(!note.isEmpty());

  segment_->button(0)->setChecked(true);
  // The searched folder's name on the first segment, elided to its width, whole in the tool tip.
  QAbstractButton* all = segment_->button(0);
  const QString title = model_->categoryTitle(0);
  // 16 points of the button's width are kept free of text.
  all->setText(all->fontMetrics().elidedText(title, Qt::ElideRight, all->width() - 16));
  all->setToolTip(title);
  segmentSelect(0);
  // Only the first top-level row is expanded, and only when there is one.
  if (model_->rowCount() > 0) outline_->expand(model_->index(0, 0));
  animation_->stop();
  // The poll keeps running for one more second, and the page change waits for it.
  QTimer::singleShot(1000, this, [this] { delayBtnChangeStateTime(); });
}

void SameFileDeleteViewController::delayBtnChangeStateTime() {
  bSearchFinished_ = true;
  newTimer_.stop();
  animation_->hide();
  nameTextStr_->setText(QStringLiteral(" "));
  imageView_->clear();
  duplicateScaned_ = true;
  // After a stop the detail view is skipped; backViewForAnimation takes the screen back instead.
  if (!isStopScan_ && delegate_) delegate_->changeToDetailView();
}

void SameFileDeleteViewController::stopScanBtnClicked() {
  // Does nothing once the scan has finished.
  if (bSearchFinished_) return;
  isStopScan_ = true;
  stopScanButton_->setEnabled(false);
  newTimer_.stop();
  if (duplicateOpt_) duplicateOpt_->stopSearch();
  // The screen goes back 1.5 s after the stop, whether or not the worker has returned by then.
  QTimer::singleShot(1500, this, [this] { backViewForAnimation(); });
}

void SameFileDeleteViewController::backViewForAnimation() {
  stopScanButton_->setEnabled(true);
  if (delegate_) delegate_->backButtonAction();
}

void SameFileDeleteViewController::segmentSelect(int index) {
  model_->loadValueForSegment(index);
  // A button is checked only if the index names one.
  if (QAbstractButton* b = segment_->button(index)) b->setChecked(true);
  changeAllSelectCheckBoxState();
  showSummary();
}
