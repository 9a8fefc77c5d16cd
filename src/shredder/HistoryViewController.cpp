#include "HistoryViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "DialogKeys.h"
#include "DialogViewController.h"
#include "ExportViewController.h"
#include "FocusChain.h"
#include "HistoryExport.h"
#include "Images.h"
#include "InvokingUser.h"
#include "JXCustomOutlineView.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QUrl>
#include <algorithm>

namespace {

// Each row carries its run's key, so that whatever the outline shows after a deletion, a click
// acts on the run of the row clicked.
QList<QStandardItem*> rowItems(const QString& name, const QString& type, const QString& state, const QString& key) {
  QList<QStandardItem*> row;
  for (const QString& text : {name, type, state}) {
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(key, HistoryDeleteTextFieldCell::kKeyRole);
    row << item;
  }
  return row;
}

QString dialogSavePath(QWidget* parent, const QString& folder, const QString& name) {
  QFileDialog dialog(parent, QStringLiteral("Export"), QDir(folder).filePath(name));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt's own dialog: the platform's would run as root inside the user's session.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setNameFilter(QStringLiteral("Web page (*.html)"));
  // The user's places, not root's own home.
  QList<QUrl> places{QUrl::fromLocalFile(InvokingUser::home())};
  for (const char* folderName : {"Desktop", "Documents", "Downloads"}) {
    const QString path = QDir(InvokingUser::home()).filePath(QString::fromLatin1(folderName));
    if (QFileInfo(path).isDir()) places << QUrl::fromLocalFile(path);
  }
  places << QUrl::fromLocalFile(QStringLiteral("/"));
  dialog.setSidebarUrls(places);
  dialog.resize(720, 452);
  // Qt's dialog gives its places a sliver; room for their names.
  if (auto* split = dialog.findChild<QSplitter*>()) split->setSizes({160, 520});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

HistoryViewController::HistoryViewController(QWidget* parent) : QWidget(parent), chooseSavePath_(dialogSavePath) {
  resize(720, 600);

  haveView_ = new QWidget(this);
  haveView_->setGeometry(0, 0, 720, 600);
  PanelLook::screenTitle(haveView_, QStringLiteral("Erasure History"));
  historyOutlineView_ = new JXCustomOutlineView(haveView_);
  // Inside the content margins, as the title: the chosen run's strip spans the list, and the
  // disclosure triangles sit right of the margin.
  historyOutlineView_->setGeometry(PanelLook::kTitleLeft, 64, PanelLook::kScreenWidth - 2 * PanelLook::kTitleLeft, 460);
  model_ = new QStandardItemModel(0, 3, this);
  model_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("State")});
  historyOutlineView_->setModel(model_);
  auto* textCell = new HistoryTextFieldCell(historyOutlineView_);
  stateCell_ = new HistoryDeleteTextFieldCell(historyOutlineView_);
  stateCell_->setDelegate(this);
  historyOutlineView_->setItemDelegateForColumn(kName, textCell);
  historyOutlineView_->setItemDelegateForColumn(kType, textCell);
  historyOutlineView_->setItemDelegateForColumn(kState, stateCell_);
  // The items' paths take the width the other two columns leave (see shareColumns).
  historyOutlineView_->header()->setStretchLastSection(false);
  historyOutlineView_->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  historyOutlineView_->header()->setSectionResizeMode(kType, QHeaderView::Fixed);
  historyOutlineView_->header()->setSectionResizeMode(kState, QHeaderView::Fixed);
  shareColumns();
  historyOutlineView_->installEventFilter(this);
  historyOutlineView_->setRowClickHandler([this](const QModelIndex& idx, const QRect& cell, const QPoint& pos) {
    return idx.column() == kState && stateCell_->hitTest(idx, cell, pos);
  });
  connect(historyOutlineView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid() && !rebuilding_) outlineViewShouldSelectItem(current);
          });
  // A press on the row already current selects it again (after a reload, for one).
  connect(historyOutlineView_, &QAbstractItemView::pressed, this,
          [this](const QModelIndex& index) { outlineViewShouldSelectItem(index); });
  emptyAllButton_ = PanelLook::secondaryButton(haveView_, QStringLiteral("Empty All"), QRect(450, 544, 110, 32));
  closeButton_ = PanelLook::secondaryButton(haveView_, QStringLiteral("Close"), QRect(576, 544, 110, 32));
  connect(emptyAllButton_, &QAbstractButton::clicked, this, [this] { emptyAllButtonAction(); });
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeButtonAction(); });

  noView_ = new QWidget(this);
  noView_->setGeometry(0, 0, 720, 600);
  auto* icon = new QLabel(noView_);
  icon->setPixmap(Images::pixmap(QStringLiteral("ic_nohistory"), QSize(64, 64)));
  icon->setGeometry(328, 180, 64, 64);
  noTitle_ = PanelLook::label(noView_, QStringLiteral("No erasure history yet."), CommUti::regularFont(16),
                              PanelLook::white(), QRect(0, 262, 720, 24), Qt::AlignCenter);
  noDetail_ = PanelLook::label(noView_, QStringLiteral("Every erasure you run is recorded here."), CommUti::lightFont(13),
                               PanelLook::grey(), QRect(20, 292, 680, 40), Qt::AlignCenter);
  noDetail_->setWordWrap(true);
  noCloseButton_ = PanelLook::secondaryButton(noView_, QStringLiteral("OK"), QRect(305, 344, 110, 32));
  connect(noCloseButton_, &QAbstractButton::clicked, this, [this] { closeButtonAction(); });
  haveView_->hide();
}

void HistoryViewController::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), getColor(25, 25, 38, 1)); }

void HistoryViewController::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  DialogKeys::noteShown(this);
  DialogKeys::orderTabsByLayout(this);
  FocusChain::hold(this);
}

void HistoryViewController::hideEvent(QHideEvent* e) {
  FocusChain::release(this);
  QWidget::hideEvent(e);
}

bool HistoryViewController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != historyOutlineView_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  // The current row's run answers the keys of its two buttons: Enter exports it, Delete deletes it.
  const auto* k = static_cast<QKeyEvent*>(event);
  if (k->modifiers() & ~Qt::KeypadModifier) return false;
  const QString key = historyOutlineView_->currentIndex().data(HistoryDeleteTextFieldCell::kKeyRole).toString();
  if (key.isEmpty()) return false;
  switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!k->isAutoRepeat()) clickExportWithDate(key);
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (!k->isAutoRepeat()) {
        clickDeleteWithDate(key);
        if (model_->rowCount() > 0) historyOutlineView_->setCurrentIndex(model_->index(0, kName));
      }
      return true;
    default:
      return false;
  }
}

void HistoryViewController::keyPressEvent(QKeyEvent* e) {
  // "Empty All" deletes every run: never a key's default.
  TextImageButton* close = noView_->isVisible() ? noCloseButton_ : closeButton_;
  if (!DialogKeys::handle(this, e, close, close)) QWidget::keyPressEvent(e);
}

void HistoryViewController::getEraserHistory() {
  historyDic_ = DoDataBase::returnDoDataBase()->getAllData();
  // Said once, when this read met the damaged file; a readable history shows as it is.
  const QString keptAs = DoDataBase::returnDoDataBase()->takeSetAsideNotice();
  noTitle_->setText(keptAs.isEmpty() ? QStringLiteral("No erasure history yet.")
                                     : QStringLiteral("The erasure history cannot be read."));
  noDetail_->setText(keptAs.isEmpty()
                         ? QStringLiteral("Every erasure you run is recorded here.")
                         : QStringLiteral("The damaged file was kept as %1. A new history has been started.").arg(keptAs));
  historyAllArr_ = historyDic_.keys();
  // The key's shape ("yyyy-MM-dd HH-mm-ss") sorts by time as text.
  std::sort(historyAllArr_.begin(), historyAllArr_.end(), std::greater<QString>());
  if (!historyDic_.contains(keyClickStr_)) keyClickStr_.clear();
  rebuildModel();
  const bool any = !historyAllArr_.isEmpty();
  haveView_->setVisible(any);
  noView_->setVisible(!any);
  emptyAllButton_->setButtonEnabled(any);
  if (any) historyOutlineView_->expandRecursively(model_->index(0, 0));
}

void HistoryViewController::shareColumns() {
  // The standard and the result as wide as their widest text: the result must be read whole
  // ("Not erased: other hard links keep its data"), and what is left goes to the paths, which
  // otherwise lose their ends beside an empty column. A text that still does not fit shows whole
  // in a tool tip.
  const QFontMetrics fm(CommUti::lightFont(12));
  // The cells' text insets (12), which also part one column's text from the next, and room for a
  // text's fractional width, which eliding counts.
  constexpr int kInset = 14;
  constexpr int kButtons = 64;     // the chosen run's export and delete buttons
  constexpr int kLeastItems = 150;
  int type = fm.horizontalAdvance(QStringLiteral("Erasure Standard"));
  int state = qMax(fm.horizontalAdvance(QStringLiteral("Result")), kButtons);
  for (const QString& key : historyAllArr_)
    for (const HistoryLine& line : historyDic_.value(key)) {
      type = qMax(type, fm.horizontalAdvance(line.erasureStandard));
      state = qMax(state, fm.horizontalAdvance(line.result));
    }
  const int total = historyOutlineView_->width();
  type = qMin(type + kInset, (total - kLeastItems) / 2);
  state = qMin(state + kInset, total - kLeastItems - type);
  historyOutlineView_->setColumnWidth(kType, type);
  historyOutlineView_->setColumnWidth(kState, state);
}

void HistoryViewController::rebuildModel() {
  rebuilding_ = true;
  historyOutlineView_->selectionModel()->clear();
  model_->removeRows(0, model_->rowCount());
  historyOutlineView_->setSelectCellBackgroundColorWithRow({});
  for (const QString& key : historyAllArr_) {
    QList<QStandardItem*> run = rowItems(key, QString(), QString(), key);
    run[kState]->setData(key == keyClickStr_, HistoryDeleteTextFieldCell::kShowButtonsRole);
    for (const HistoryLine& line : historyDic_.value(key))
      run[kName]->appendRow(rowItems(line.items, line.erasureStandard, line.result, key));
    model_->appendRow(run);
    if (key == keyClickStr_) historyOutlineView_->setSelectCellBackgroundColorWithRow(run[kName]->index());
  }
  shareColumns();
  rebuilding_ = false;
}

void HistoryViewController::outlineViewShouldSelectItem(const QModelIndex& index) {
  if (!index.isValid()) return;
  const QModelIndex first = index.sibling(index.row(), kName);
  historyOutlineView_->setSelectCellBackgroundColorWithRow(first);
  if (first.parent().isValid()) return;
  keyClickStr_ = first.data(HistoryDeleteTextFieldCell::kKeyRole).toString();
  for (int r = 0; r < model_->rowCount(); ++r) {
    QStandardItem* state = model_->item(r, kState);
    state->setData(state->data(HistoryDeleteTextFieldCell::kKeyRole).toString() == keyClickStr_,
                   HistoryDeleteTextFieldCell::kShowButtonsRole);
  }
}

void HistoryViewController::closeButtonAction() {
  // The panel slides away: the keyboard goes back at once to what opened it.
  FocusChain::release(this);
  if (delegate_) delegate_->closeHistoryView();
}

void HistoryViewController::emptyAllButtonAction() {
  for (const QString& key : historyDic_.keys()) DoDataBase::returnDoDataBase()->deleteDataWithKey(key);
  getEraserHistory();
  emptyAllButton_->setButtonEnabled(false);
  closeButtonAction();
}

void HistoryViewController::clickDeleteWithDate(const QString& key) {
  if (!key.isEmpty()) keyClickStr_ = key;
  if (keyClickStr_.isEmpty()) return;
  DoDataBase::returnDoDataBase()->deleteDataWithKey(keyClickStr_);
  keyClickStr_.clear();
  getEraserHistory();
}

void HistoryViewController::clickExportWithDate(const QString& key) {
  if (!key.isEmpty()) keyClickStr_ = key;
  if (keyClickStr_.isEmpty() || !historyDic_.contains(keyClickStr_)) return;
  getHistorySavePath();
}

QString HistoryViewController::defaultSaveFolder() const {
  const QString home = InvokingUser::home();
  const QString desktop = QDir(home).filePath(QStringLiteral("Desktop"));
  return QDir(desktop).exists() ? desktop : home;
}

void HistoryViewController::getHistorySavePath() {
  const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
  const QString chosen = chooseSavePath_(window(), defaultSaveFolder(), HistoryExport::proposedName(now));
  if (chosen.isEmpty()) return;
  const QString path = HistoryExport::pathWithExtension(InvokingUser::mapRootHome(chosen));
  const bool ok = writeHTML(path);
  if (ok) InvokingUser::giveToUser(path);
  auto* vc = new ExportViewController;
  vc->setExportResult(ok, path);
  exportVC_ = vc;
  presentDialog(vc, window());
}

bool HistoryViewController::writeHTML(const QString& path) {
  if (!historyDic_.contains(keyClickStr_)) return false;
  return HistoryExport::writeHTML(path, keyClickStr_, historyDic_.value(keyClickStr_));
}
