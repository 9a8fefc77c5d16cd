/*
 * Runs the uninstall confirmation sheet and then the removal it confirms. setAllRelaltedFiles
 * fills the group model, and buildView lays out the tree, the refusal text and the buttons.
 * Uninstall snapshots the ticked groups, closes the sheet, and after removeDelayMs_ starts the
 * executor behind a progress sheet. The executor's per-item reports, package progress and finish
 * call drive the counters and the end view. The flags running_, finished_ and ended_ keep each
 * phase from running twice or out of order, and uninstallEnd resets everything for the next run.
 */
#include "MakeSureUninstallViewController.h"

#include "CommUti.h"
#include "CustemOutlineView.h"
#include "ImageAndTextCell.h"
#include "ListImageCell.h"
#include "PanelLook.h"
#include "TextImageButton.h"
#include "UninstallFs.h"
#include "UninstallItemIcon.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

MakeSureUninstallViewController::MakeSureUninstallViewController(QObject* parent)
    : QObject(parent), model_(new UninstallGroupsModel(this)) {}

MakeSureUninstallViewController::~MakeSureUninstallViewController() {
  // The executor reports to this object: it goes first.
  if (deleteExecutor_) deleteExecutor_->setDelegate(nullptr);
  deleteExecutor_.reset();
  // A view that has no superDelegate is deleted here; one that has a superDelegate is left alone.
  if (view_ && !view_->superDelegate()) delete view_;
}

void MakeSureUninstallViewController::setAllRelaltedFiles(const QList<QList<AMAppItemPtr>>& groups) {
  model_->setGroups(groups);
  // Opening the first group shows its items without a click; an empty list has no row 0 to expand.
  if (outlineView_ && !groups.isEmpty()) outlineView_->expand(model_->index(0, 0));
  changeUninstallButton();
}

DialogViewController* MakeSureUninstallViewController::view() {
  if (!view_) buildView();
  return view_;
}

void MakeSureUninstallViewController::buildView() {
  auto* v = new DialogViewController;
  v->resize(kWidth, kHeight);
  view_ = v;
  PanelLook::label(v, QStringLiteral("Uninstall"), CommUti::regularFont(16), PanelLook::white(),
                   QRect(24, 20, 400, 24));

  auto* outline = new CustemOutlineView(v);
  outlineView_ = outline;
  outline->setGeometry(20, 56, kWidth - 40, 262);
  outline->setModel(model_);
  outline->setRootIsDecorated(true);
  outline->setIndentation(16);
  outline->setItemsExpandable(true);
  // Off so that the doubleClicked handler below is the only thing that toggles; with both active,
  // one double-click would open and close a group again.
  outline->setExpandsOnDoubleClick(false);
  outline->setUniformRowHeights(true);
  outline->header()->setSectionsClickable(false);
  outline->header()->setStretchLastSection(true);
  outline->setColumnWidth(UninstallGroupsModel::kCheckBox, 60);
  outline->setColumnWidth(UninstallGroupsModel::kName, 370);
  outline->setItemDelegateForColumn(UninstallGroupsModel::kCheckBox,
                                    new ListImageCell(UninstallGroupsModel::kTickImageRole, outline));
  auto* nameCell = new ImageAndTextCell(outline);
  // Called for each row just before its name cell is drawn, so the one delegate shows each item's
  // own icon and text.
  nameCell->setWillDisplayCell([this](ImageAndTextCell& c, const QModelIndex& i) {
    const AMAppItemPtr item = model_->itemAt(i);
    c.setImage(item ? UninstallItemIcon::pixmap(*item, 24) : QPixmap());
    // Paths lose their middle, where two items of one name still differ at both ends.
    const QString title = i.data(UninstallGroupsModel::kTitleRole).toString();
    // The 330-pixel cut is measured with the same light 12 font the cell draws with.
    c.setTitle(QFontMetrics(CommUti::lightFont(12)).elidedText(title, Qt::ElideMiddle, 330), 12, 330);
    c.setColor(PanelLook::white());
  });
  outline->setItemDelegateForColumn(UninstallGroupsModel::kName, nameCell);
  auto* sizeCell = new ImageAndTextCell(outline);
  sizeCell->setWillDisplayCell([](ImageAndTextCell& c, const QModelIndex& i) {
    c.setImage(QPixmap());
    c.setTitle(i.data(UninstallGroupsModel::kTitleRole).toString(), 12, 120);
    c.setColor(PanelLook::grey());
  });
  outline->setItemDelegateForColumn(UninstallGroupsModel::kSize, sizeCell);
  connect(outline, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (outlineView_) outlineView_->setRowNum(index.row());
    // Any click marks the row, but only a click in the tick column changes what will be removed.
    if (index.column() == UninstallGroupsModel::kCheckBox) selectRemoveLanguage(index);
  });
  connect(outline, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { openOrClose(index); });

  // Every refused package's reason stays readable: the list gives up rows to them, and past a few
  // lines they scroll.
  refusalArea_ = new QScrollArea(v);
  refusalArea_->setFrameShape(QFrame::NoFrame);
  refusalArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  refusalArea_->setWidgetResizable(true);
  refusalArea_->viewport()->setAutoFillBackground(false);
  refusalArea_->setStyleSheet(QStringLiteral(
      "QScrollArea, QWidget#qt_scrollarea_viewport, QLabel#refusals { background: transparent; }"
      "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 4px; min-height: 20px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
  // Made without a parent because setWidget below puts it inside the scroll area.
  refusalLabel_ = PanelLook::wrappingLabel(nullptr, QString(), CommUti::lightFont(12), QColor(255, 120, 110), QRect());
  refusalLabel_->setObjectName(QStringLiteral("refusals"));
  // Plain text, so the reasons are shown as they are and not read as markup.
  refusalLabel_->setTextFormat(Qt::PlainText);
  refusalArea_->setWidget(refusalLabel_);
  refusalLabel_->setAutoFillBackground(false);
  cancelButton_ = PanelLook::secondaryButton(v, QStringLiteral("Cancel"), QRect(kWidth - 260, kHeight - 56, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { clickedCancelBtn(); });
  uninstallButton_ =
      PanelLook::primaryButton(v, QStringLiteral("Uninstall"), QRect(kWidth - 130, kHeight - 56, 110, 32));
  connect(uninstallButton_, &QAbstractButton::clicked, this, [this] { clickedDeleteBtn(); });

  if (model_->rowCount() > 0) outline->expand(model_->index(0, 0));
  changeUninstallButton();
}

void MakeSureUninstallViewController::openOrClose(const QModelIndex& index) {
  if (!outlineView_ || !index.isValid()) return;
  // Expansion belongs to the column-0 index, so a double-click on the size column still finds its
  // group.
  const QModelIndex first = index.siblingAtColumn(0);
  if (!model_->isGroup(first)) return;
  outlineView_->setExpanded(first, !outlineView_->isExpanded(first));
}

void MakeSureUninstallViewController::selectRemoveLanguage(const QModelIndex& index) {
  // Ticks are frozen while a run is under way, because the run already took its list.
  if (running_) return;
  model_->toggle(index.siblingAtColumn(0));
  changeUninstallButton();
  if (outlineView_) outlineView_->viewport()->update();
}

void MakeSureUninstallViewController::changeUninstallButton() {
  if (refusalLabel_) {
    const QString text = model_->refusalText();
    refusalLabel_->setText(text);
    refusalLabel_->setToolTip(text);
    layOutRefusals();
  }
  // Uninstall is enabled only while at least one group is ticked.
  if (uninstallButton_) uninstallButton_->setButtonEnabled(!model_->tickedGroups().isEmpty());
}

void MakeSureUninstallViewController::layOutRefusals() {
  if (!refusalArea_ || !outlineView_) return;
  // With no reasons, the area keeps the least height: bottom = 420 - 62 = 358, top = min(322, 358
  // - 36) = 322, and the list keeps 322 - 4 - 56 = 262. A need of 80 gives top 278 and a list of
  // 218. A need of 200 is capped at 110, giving top 248 and a list of 188.
  constexpr int kListTop = 56, kListBottom = 318, kGap = 4, kLeastHeight = 36, kMostHeight = 110;
  constexpr int kScrollBar = 8;
  const int bottom = kHeight - 56 - 6;  // above the buttons
  const int width = kWidth - 48;
  // The label is measured 8 pixels narrower so that its text still fits when the scroll bar shows.
  const int needed = refusalLabel_->text().isEmpty() ? 0 : refusalLabel_->heightForWidth(width - kScrollBar);
  const int height = qBound(kLeastHeight, needed, kMostHeight);
  const int top = qMin(kListBottom + kGap, bottom - height);
  outlineView_->setGeometry(20, kListTop, kWidth - 40, top - kGap - kListTop);
  refusalArea_->setGeometry(24, top, width, height);
}

void MakeSureUninstallViewController::sohwSystemNode() {
  if (uninstallButton_) uninstallButton_->setButtonEnabled(false);
}

void MakeSureUninstallViewController::closeWindow() {
  if (view_) view_->closeDialog();
}

void MakeSureUninstallViewController::clickedCancelBtn() { closeWindow(); }

void MakeSureUninstallViewController::clickedDeleteBtn() {
  if (running_ || model_->tickedGroups().isEmpty()) return;
  // Taken now: what the user saw ticked is what goes.
  selectedGroups_ = model_->tickedGroups();
  selectedRelatedFiles_.clear();
  // Each group's items are added to one flat list, which the progress counts are based on.
  for (const AMAppGroup& g : selectedGroups_) selectedRelatedFiles_ << g;
  // Set before the sheet closes, so another click or tick change is ignored from here on.
  running_ = true;
  closeWindow();
  // The removal starts after the closing sheet has had time to go away.
  QTimer::singleShot(removeDelayMs_, this, [this] { doRemove(); });
}

void MakeSureUninstallViewController::doRemove() {
  isFail_ = false;
  finished_ = false;
  ended_ = false;
  deleted_.clear();
  stayed_.clear();
  // An empty selection ends at once and clears running_ again, so the screen does not stay locked.
  if (selectedRelatedFiles_.isEmpty()) {
    running_ = false;
    return;
  }
  if (delegate_) delegate_->uninstallWillStart();
  if (!deleteExecutor_) {
    // Made on the first run and kept for later runs; it reports back to this object.
    deleteExecutor_ = std::make_unique<AsMDeleteExecutor>();
    deleteExecutor_->setDelegate(this);
  }
  showProgress();
}

void MakeSureUninstallViewController::showProgress() {
  deleteCount_ = 0;
  totalSize_ = 0;
  allSelectCount_ = int(selectedRelatedFiles_.size());
  packageItems_ = 0;
  for (const AMAppItemPtr& item : selectedRelatedFiles_)
    if (item->kind == AppKind::DebianPackage) ++packageItems_;
  auto* pvc = new UninstallProgressViewController;
  pvc->setDelegate(this);
  uninstallPVC_ = pvc;
  // The run starts once the sheet's run has begun, so that no report comes before the sheet.
  QTimer::singleShot(0, this, [this] {
    // A run that cannot start ends at once as a failure, so that the screen is never left locked.
    if (!deleteExecutor_ || !deleteExecutor_->executeDelete(selectedGroups_)) deleteFinished();
  });
  presentDialog(pvc, mainWindow_);
}

void MakeSureUninstallViewController::report(const AMAppItemPtr& item, bool ok) {
  if (!running_ || finished_ || !item) return;
  ++deleteCount_;
  if (ok) {
    deleted_.append(item);
    totalSize_ += CommUti::volSpaceFromString(item->size);
  } else {
    isFail_ = true;
    const QString what = item->kind == AppKind::DebianPackage || item->kind == AppKind::Flatpak
                             ? UninstallGroupsModel::packageText(*item)
                             : UninstallFs::shown(item->path);
    // A package is named by its package text and a file by its shown path, followed by the
    // executor's reason or "not removed".
    stayed_ << what + QStringLiteral(": ") + (item->failure.isEmpty() ? QStringLiteral("not removed") : item->failure);
  }
  lastPath_ = item->path.isEmpty() ? item->packageName : UninstallFs::shown(item->path);
  // The end shows only with the executor's own end report.
  const int percent = allSelectCount_ > 0 ? qMin(99, deleteCount_ * 100 / allSelectCount_) : 99;
  if (uninstallPVC_) uninstallPVC_->changeProgressValue(percent, lastPath_);
}

void MakeSureUninstallViewController::packageProgress(const QString& package, int percent) {
  if (!running_ || finished_ || !uninstallPVC_ || allSelectCount_ <= 0) return;
  // The package run is the share of the bar its items have, moving as the package manager goes.
  const int share = packageItems_ * 100 / allSelectCount_;
  uninstallPVC_->changeProgressValue(qMin(99, share * percent / 100),
                                     QStringLiteral("Removing %1").arg(package));
}

void MakeSureUninstallViewController::deleteRelatedFile(const AMAppItemPtr& item) { report(item, true); }

void MakeSureUninstallViewController::deleteRelatedFileFail(const AMAppItemPtr& item) { report(item, false); }

void MakeSureUninstallViewController::deleteFinished() {
  // Runs once per run; this also covers the failure call from showProgress if the executor has
  // already finished.
  if (!running_ || finished_) return;
  finished_ = true;
  // An item the executor never reported did not go either.
  if (deleteCount_ < allSelectCount_) {
    isFail_ = true;
    // For example, 5 selected and 3 reported adds the line "2 more: the removal ended before
    // them".
    stayed_ << QStringLiteral("%1 more: the removal ended before them").arg(allSelectCount_ - deleteCount_);
  }
  if (!uninstallPVC_) {
    // Without a progress sheet there is no end view to wait on, so the run ends here.
    uninstallEnd();
    return;
  }
  const QString freed = CommUti::convertVolSpace(totalSize_);
  // The failure text and the list of what stayed appear only when at least one item failed or went
  // unreported; otherwise the freed size is shown as a success.
  if (isFail_) {
    uninstallPVC_->changeFailLabel(freed);
    uninstallPVC_->setStayed(stayed_);
  }
  else
    uninstallPVC_->changeLabel(freed);
  uninstallPVC_->changeProgressValue(100, lastPath_);
}

void MakeSureUninstallViewController::uninstallEnd() {
  // Acts only after deleteFinished and only once, so a second call from the progress sheet does
  // nothing.
  if (!finished_ || ended_) return;
  ended_ = true;
  running_ = false;
  selectedRelatedFiles_.clear();
  selectedGroups_.clear();
  // The model is cleared so that a later confirmation starts from an empty list rather than from
  // this run's groups.
  model_->clear();
  if (delegate_) delegate_->completeCleanRelatedFiles();
  clickedCancelBtn();
}
