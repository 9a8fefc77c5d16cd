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
#include "OffGuiThread.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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
  // The page's name gets ".html" after the dialog: the question is asked for that name instead.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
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

bool dialogAskReplace(QWidget* parent, const QString& path) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Export"),
                  QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
                  QMessageBox::Cancel, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == replace;
}

// The invoking user's file-system rights: the page is that user's own file, written where that
// user may write.
SafeFs::UserRights exportRights() {
  const UserAccount user = InvokingUser::current();
  if (user.uid == 0) return {};
  SafeFs::UserRights rights = SafeFs::UserRights::of(user.uid);
  rights.gid = user.gid;
  return rights;
}

}  // namespace

HistoryViewController::HistoryViewController(QWidget* parent)
    : QWidget(parent), chooseSavePath_(dialogSavePath), askReplace_(dialogAskReplace) {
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
  // A run's lines are read when it is opened: a long history costs what is shown.
  connect(historyOutlineView_, &QTreeView::expanded, this, [this](const QModelIndex& index) { fillRun(index); });
  statusLabel_ = PanelLook::wrappingLabel(haveView_, QString(), CommUti::lightFont(12), PanelLook::white(),
                                          QRect(PanelLook::kTitleLeft, 532, 430 - PanelLook::kTitleLeft, 56));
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
  DoDataBase* db = DoDataBase::returnDoDataBase();
  // Another program may hold the file for a moment: the wait is not the window's.
  const DoDataBase::Summary summary = offGuiThread([db] { return db->getSummary(); });
  const QString problem = summary.ok ? QString() : db->problem();
  // Said once, when this read met the damaged file; a readable history shows as it is.
  const QString keptAs = db->takeSetAsideNotice();
  if (!problem.isEmpty()) {
    noTitle_->setText(problem);
    noDetail_->setText(db->wasBusy() ? QStringLiteral("It was left as it is. Close the other program and open the history again.")
                                     : QStringLiteral("It was left as it is."));
  } else if (!keptAs.isEmpty()) {
    noTitle_->setText(QStringLiteral("The erasure history cannot be read."));
    noDetail_->setText(QStringLiteral("The damaged file was kept as %1. A new history has been started.").arg(keptAs));
  } else {
    noTitle_->setText(QStringLiteral("No erasure history yet."));
    noDetail_->setText(QStringLiteral("Every erasure you run is recorded here."));
  }
  statusLabel_->clear();
  historyDic_.clear();
  historyAllArr_ = summary.keys;
  standards_ = summary.standards;
  results_ = summary.results;
  // The key's shape ("yyyy-MM-dd HH-mm-ss") sorts by time as text.
  std::sort(historyAllArr_.begin(), historyAllArr_.end(), std::greater<QString>());
  if (!historyAllArr_.isEmpty()) linesOf(historyAllArr_.constFirst());
  if (!keyClickStr_.isEmpty() && !historyAllArr_.contains(keyClickStr_)) keyClickStr_.clear();
  if (!keyClickStr_.isEmpty()) linesOf(keyClickStr_);
  rebuildModel();
  const bool any = !historyAllArr_.isEmpty();
  haveView_->setVisible(any);
  noView_->setVisible(!any);
  emptyAllButton_->setButtonEnabled(any);
  if (any) historyOutlineView_->expandRecursively(model_->index(0, 0));
}

const QVector<HistoryLine>* HistoryViewController::linesOf(const QString& key) {
  const auto it = historyDic_.constFind(key);
  if (it != historyDic_.cend()) return &*it;
  DoDataBase* db = DoDataBase::returnDoDataBase();
  const std::optional<QVector<HistoryLine>> lines = offGuiThread([db, key] { return db->getLines(key); });
  if (!lines) {
    statusLabel_->setText(QStringLiteral("The run could not be read. %1").arg(db->problem()));
    return nullptr;
  }
  return &*historyDic_.insert(key, *lines);
}

void HistoryViewController::fillRun(const QModelIndex& index) {
  if (!index.isValid() || index.parent().isValid() || rebuilding_) return;
  QStandardItem* run = model_->item(index.row(), kName);
  if (!run || run->rowCount() != 1 || !run->child(0)->data(kPlaceholderRole).toBool()) return;
  const QString key = run->data(HistoryDeleteTextFieldCell::kKeyRole).toString();
  const QVector<HistoryLine>* lines = linesOf(key);
  if (!lines) return;
  run->removeRow(0);
  for (const HistoryLine& line : *lines) run->appendRow(rowItems(line.items, line.erasureStandard, line.result, key));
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
  // Every distinct text of the whole history, so the columns stay put as runs are opened.
  for (const QString& text : standards_) type = qMax(type, fm.horizontalAdvance(text));
  for (const QString& text : results_) state = qMax(state, fm.horizontalAdvance(text));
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
    const auto lines = historyDic_.constFind(key);
    if (lines != historyDic_.cend()) {
      for (const HistoryLine& line : *lines)
        run[kName]->appendRow(rowItems(line.items, line.erasureStandard, line.result, key));
    } else {
      // Stands for the lines until the run is opened, so that it shows as one that opens.
      auto* placeholder = new QStandardItem;
      placeholder->setEditable(false);
      placeholder->setData(key, HistoryDeleteTextFieldCell::kKeyRole);
      placeholder->setData(true, kPlaceholderRole);
      run[kName]->appendRow(placeholder);
    }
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
  DoDataBase* db = DoDataBase::returnDoDataBase();
  const QStringList keys = historyAllArr_;
  if (!offGuiThread([db, keys] { return db->deleteDataWithKeys(keys); })) {
    // Nothing was deleted: the list stays as it is, and says why.
    statusLabel_->setText(QStringLiteral("The history could not be emptied. %1").arg(db->problem()));
    return;
  }
  getEraserHistory();
  emptyAllButton_->setButtonEnabled(false);
  closeButtonAction();
}

void HistoryViewController::clickDeleteWithDate(const QString& key) {
  if (!key.isEmpty()) keyClickStr_ = key;
  if (keyClickStr_.isEmpty()) return;
  DoDataBase* db = DoDataBase::returnDoDataBase();
  const QString doomed = keyClickStr_;
  if (!offGuiThread([db, doomed] { return db->deleteDataWithKey(doomed); })) {
    statusLabel_->setText(QStringLiteral("The run could not be deleted. %1").arg(db->problem()));
    return;
  }
  keyClickStr_.clear();
  getEraserHistory();
}

void HistoryViewController::clickExportWithDate(const QString& key) {
  if (!key.isEmpty()) keyClickStr_ = key;
  if (keyClickStr_.isEmpty() || !historyAllArr_.contains(keyClickStr_)) return;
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
  // The question is about the file that will really be written, ".html" included, as its user
  // sees it.
  const HistoryExport::Target target = HistoryExport::inspect(path, exportRights());
  if (target.state == HistoryExport::Target::File && !askReplace_(window(), path)) return;
  bool ok = false;
  if (target.state == HistoryExport::Target::Refused) {
    exportFailure_ = target.reason;
  } else {
    ok = writeHTML(path, target.state == HistoryExport::Target::File);
  }
  auto* vc = new ExportViewController;
  vc->setExportResult(ok, path, exportFailure_);
  exportVC_ = vc;
  presentDialog(vc, window());
}

bool HistoryViewController::writeHTML(const QString& path, bool replace) {
  exportFailure_.clear();
  const QVector<HistoryLine>* lines = historyAllArr_.contains(keyClickStr_) ? linesOf(keyClickStr_) : nullptr;
  if (!lines) {
    exportFailure_ = QStringLiteral("the run could not be read from the history");
    return false;
  }
  const HistoryExport::Written w =
      HistoryExport::writeAs(path, HistoryExport::page(keyClickStr_, *lines), exportRights(), replace);
  exportFailure_ = w.reason;
  return w.ok;
}
