/*
 * A file or folder chooser built on DialogViewController: a places list on the left (home, its
 * usual folders, mounted volumes) and a sortable listing of one folder from FolderListModel. The
 * listing changes only through setDirectory, which the Up button, the typed path, a place and an
 * activated folder row all call. A name to select may come before the model has listed it, so
 * selectNames keeps it pending and applyPendingSelection retries as rows arrive. Add, Choose or
 * Enter on a file gathers selectedPaths, closes the dialog and then hands the paths to the
 * delegate.
 */
#include "FileChooserDialog.h"

#include "AppStyle.h"
#include "FolderListModel.h"
#include "InvokingUser.h"
#include "ListLook.h"
#include "MountedVolumes.h"
#include "PanelLook.h"
#include "SizeText.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <cstdint>

namespace {
// Fixed dialog size; the path field, the listing and the bottom buttons are placed from this
// width.
constexpr int kWidth = 720;
constexpr int kHeight = 452;

// Rows of one height (the view then lays out 100,000 rows without measuring them); a chosen row
// shows in the accent colour without the focus frame.
class ChooserDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Clears the focus state so the style draws no focus frame on a row; ChooserView paints its own
  // ring instead.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
  }

 public:
  // Keeps the style's width but fixes every row at 28 pixels, which setUniformRowHeights then
  // relies on.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 28);
  }
};

// The ring marks the current row while the list has the keyboard.
class ChooserView : public QTreeView {
 public:
  using QTreeView::QTreeView;

 protected:
  // The ring is painted after the tree so it lies on top of the rows.
  void paintEvent(QPaintEvent* e) override {
    QTreeView::paintEvent(e);
    ListLook::paintRowFocus(this);
  }
};

// One entry of the places list: the title shown and the path stored under Qt::UserRole.
struct Place {
  QString title;
  QString path;
};

// The user's home and its usual folders that exist, then the mounted volumes.
QList<Place> places() {
  QList<Place> out;
  const QString home = InvokingUser::home();
  out.append({QStringLiteral("Home"), home});
  for (const char* name : {"Desktop", "Documents", "Downloads"}) {
    const QString path = QDir(home).filePath(QString::fromLatin1(name));
    if (QFileInfo(path).isDir()) out.append({QString::fromLatin1(name), path});
  }
  // A mount point that appears twice in the volume list is listed once, at its first place.
  QStringList seen;
  for (const MountedVolume& v : MountedVolumes::list()) {
    if (seen.contains(v.mountPoint)) continue;
    seen << v.mountPoint;
    // Named as the disk screens name it: its label, else the last part of its mount point, else
    // the kernel's device name.
    QString title = QStorageInfo(v.mountPoint).name();
    if (title.isEmpty()) title = QFileInfo(v.mountPoint).fileName();
    if (title.isEmpty()) title = v.bsdName;
    // With label, last part and device name all empty, the title falls back to the mount point
    // itself; "/" for example has no last part.
    out.append({title.isEmpty() ? v.mountPoint : title, v.mountPoint});
  }
  return out;
}
}  // namespace

// Every control gets a fixed geometry; mode_ decides the titles, folders-only listing, single or
// extended selection, and which columns are hidden.
FileChooserDialog::FileChooserDialog(QWidget* parent, Mode mode) : DialogViewController(parent), mode_(mode) {
  resize(kWidth, kHeight);
  const bool folder = mode_ == Mode::Folder;
  PanelLook::label(this,
                   folder ? QStringLiteral("Choose a path to search") : QStringLiteral("Choose files and folders to erase"),
                   PanelLook::dialogTitleFont(), PanelLook::white(), QRect(24, 18, 440, 22));
  upButton_ = PanelLook::secondaryButton(this, QStringLiteral("Up"), QRect(24, 50, 60, 26));
  pathField_ = new QLineEdit(this);
  pathField_->setGeometry(96, 50, kWidth - 120, 26);
  pathField_->setFont(PanelLook::dialogTextFont());
  pathField_->setToolTip(QStringLiteral("Type a folder and press Enter"));
  // DialogKeys leaves Enter to a focused line edit, so Enter here only goes to the typed path and
  // does not also press Add.
  connect(pathField_, &QLineEdit::returnPressed, this, [this] { goToTypedPath(); });

  places_ = new QListWidget(this);
  places_->setGeometry(24, 88, 140, 296);
  places_->setFrameShape(QFrame::NoFrame);
  places_->setFont(PanelLook::dialogTextFont());
  places_->setStyleSheet(QStringLiteral("QListWidget { background: rgb(25, 25, 38); }"
                                        "QListWidget::item { padding-left: 10px; color: white; }"
                                        "QListWidget::item:selected { background: rgb(51, 98, 229); }"));
  for (const Place& p : places()) {
    auto* item = new QListWidgetItem(p.title, places_);
    item->setSizeHint(QSize(0, 28));
    item->setData(Qt::UserRole, p.path);
    item->setToolTip(p.path);
  }
  // Activation and a single click both open the place, so one click on a place switches the
  // listing.
  connect(places_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openPlace(places_->row(item)); });
  connect(places_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { openPlace(places_->row(item)); });

  model_ = new FolderListModel(this);
  model_->setFoldersOnly(folder);
  // Sizes above INT64_MAX are clamped before the conversion to a signed count.
  model_->setSizeText([](quint64 bytes) { return SizeText::upToTB(int64_t(qMin<quint64>(bytes, INT64_MAX))); });
  // Each batch of inserted rows may hold a pending name; when listed is emitted any names still
  // pending are dropped.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { applyPendingSelection(); });
  connect(model_, &FolderListModel::listed, this, [this] { pendingSelection_.clear(); });
  view_ = new ChooserView(this);
  ListLook::apply(view_);
  view_->setItemDelegate(new ChooserDelegate(view_));
  QPalette pal = view_->palette();
  pal.setColor(QPalette::Highlight, AppStyle::accent());
  pal.setColor(QPalette::HighlightedText, AppStyle::text());
  view_->setPalette(pal);
  view_->setModel(model_);
  view_->setGeometry(176, 88, kWidth - 200, 296);
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(true);
  view_->setSelectionMode(folder ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSortingEnabled(true);
  // Sorted by name from the start; the header lets the user re-sort.
  view_->sortByColumn(0, Qt::AscendingOrder);
  view_->setColumnWidth(0, 250);
  view_->setColumnWidth(1, 90);
  // The modified column is hidden in both modes.
  view_->hideColumn(FolderListModel::kModified);
  // Every row of a folder chooser is a folder: its size and kind would say nothing.
  if (folder) {
    view_->hideColumn(FolderListModel::kSize);
    view_->hideColumn(FolderListModel::kKind);
  }
  view_->setTextElideMode(Qt::ElideMiddle);
  view_->header()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background: rgb(29, 29, 42); color: rgba(255, 255, 255, 128); "
                     "border: none; padding: 4px; }"));
  // Enter and a double click both arrive here.
  connect(view_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { activate(index); });
  // cdUp fails at the root, and the listing then stays where it is.
  connect(upButton_, &QAbstractButton::clicked, this, [this] {
    QDir d(directory_);
    if (d.cdUp()) setDirectory(d.absolutePath());
  });

  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(kWidth - 260, 402, 110, 32));
  addButton_ = PanelLook::primaryButton(this, folder ? QStringLiteral("Choose") : QStringLiteral("Add"),
                                        QRect(kWidth - 134, 402, 110, 32));
  connect(addButton_, &QAbstractButton::clicked, this, [this] { addButtonAction(); });
  noteLabel_ = PanelLook::wrappingLabel(this, QString(), PanelLook::dialogTextFont(), PanelLook::grey(),
                                        QRect(24, 398, kWidth - 300, 40));
  // Shown only after Add found nothing to add.
  noteLabel_->hide();
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  // showEvent later sets Tab order by layout; it gives these three the same order, since the
  // places list and the listing share a row with the list to the right.
  setTabOrder(pathField_, places_);
  setTabOrder(places_, view_);
}

// Replaces the upToTB formatter given to the model in the constructor.
void FileChooserDialog::setSizeText(std::function<QString(quint64)> text) { model_->setSizeText(std::move(text)); }

// Returns false and leaves the listing as it was when the mapped path is not a readable folder.
bool FileChooserDialog::setDirectory(const QString& path) {
  // The application runs as root: root's own folders stand for the user's.
  const QString mapped = InvokingUser::mapRootHome(QDir::cleanPath(path));
  QFileInfo info(mapped);
  if (!info.isDir() || !info.isReadable()) return false;
  // A folder reached through a link is shown, and its entries are chosen, by its real path: the
  // listing and the tools that act on the choice never go through a link.
  directory_ = info.canonicalFilePath();
  // Any pending names belong to the old folder; goToTypedPath sets new ones only after this
  // returns.
  pendingSelection_.clear();
  model_->setFolder(directory_);
  // The field always shows the canonical path, so a typed link or "a/../b" is rewritten to the
  // real folder.
  pathField_->setText(directory_);
  return true;
}

QString FileChooserDialog::shownText(const QModelIndex& index) const { return index.data().toString(); }

// Accepts "~" for the invoking user's home and paths relative to the shown folder. For a file such
// as "~/Documents/a.txt" it opens Documents and selects a.txt. On failure the field is reset to
// the shown folder and false is returned.
bool FileChooserDialog::goToTypedPath() {
  QString typed = pathField_->text().trimmed();
  if (typed.startsWith(QLatin1Char('~'))) typed = InvokingUser::home() + typed.mid(1);
  if (QDir::isRelativePath(typed)) typed = QDir(directory_).filePath(typed);
  const QFileInfo info(InvokingUser::mapRootHome(QDir::cleanPath(typed)));
  if (info.isDir() && setDirectory(info.absoluteFilePath())) return true;
  if (info.exists() && setDirectory(info.absolutePath())) {
    selectNames({info.fileName()});
    return true;
  }
  pathField_->setText(directory_);
  return false;
}

void FileChooserDialog::openPlace(int row) {
  if (QListWidgetItem* item = places_->item(row)) setDirectory(item->data(Qt::UserRole).toString());
}

// A folder row opens that folder; a file row becomes the selection, unless it is already part of
// it so a multiple selection is kept, and is added at once.
void FileChooserDialog::activate(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (model_->isDir(index.row())) {
    setDirectory(model_->filePath(index.row()));
    return;
  }
  if (!view_->selectionModel()->isRowSelected(index.row(), index.parent()))
    view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  addButtonAction();
}

// Clears the current selection so only the named entries end up selected.
void FileChooserDialog::selectNames(const QStringList& names) {
  view_->clearSelection();
  pendingSelection_ = names;
  applyPendingSelection();
}

// Selects each pending name the model already holds and removes it; names not yet listed stay for
// the next rowsInserted. The index moves on only after a miss, because removeAt shifts the next
// name into place i.
void FileChooserDialog::applyPendingSelection() {
  for (qsizetype i = 0; i < pendingSelection_.size();) {
    const int row = model_->rowOf(pendingSelection_[i]);
    if (row < 0) {
      ++i;
      continue;
    }
    view_->selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view_->scrollTo(model_->index(row, 0));
    pendingSelection_.removeAt(i);
  }
}

// Sorted by row so the paths come in the order shown, not the order the rows were picked.
QStringList FileChooserDialog::selectedPaths() const {
  QModelIndexList rows = view_->selectionModel()->selectedRows(0);
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList out;
  for (const QModelIndex& idx : rows) out << model_->filePath(idx.row());
  // Nothing picked: the row the keyboard is on (a folder chooser takes the folder it shows).
  if (out.isEmpty() && mode_ != Mode::Folder && view_->currentIndex().isValid()) out << model_->filePath(view_->currentIndex().row());
  // A folder chooser with nothing selected takes the folder it shows.
  if (out.isEmpty() && mode_ == Mode::Folder && !directory_.isEmpty()) out << directory_;
  return out;
}

void FileChooserDialog::addButtonAction() {
  // After the first close any further call returns here, so the delegate is told at most once.
  if (isDialogClosed()) return;
  const QStringList chosen = selectedPaths();
  if (chosen.isEmpty()) {
    // Nothing to add: the dialog stays and says how to pick.
    noteLabel_->setText(QStringLiteral("Pick a file or folder in the list first (a click, or Space on it), then Add."));
    noteLabel_->show();
    return;
  }
  // The dialog is closed before the delegate hears the choice, so the delegate already sees it
  // closed.
  closeDialog();
  if (delegate_ && !chosen.isEmpty()) delegate_->fileChooserDidChoose(chosen);
}

// Cancel closes without telling the delegate anything.
void FileChooserDialog::cancelButtonAction() { closeDialog(); }
