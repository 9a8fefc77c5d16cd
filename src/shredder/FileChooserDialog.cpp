/*
 * Builds a dialog listing one folder's entries in a sortable, multi-select flat view over a
 * read-only QFileSystemModel. setDirectory is the one place the shown folder changes, and the
 * double-click handler, the "Up" button and callers all go through it. directory_ holds that
 * folder as an absolute path, and selectNames and "Up" resolve against it. addButtonAction reads
 * the selection in on-screen order, closes the dialog, and only then hands the paths to the
 * delegate. "Cancel" only closes.
 */
#include "FileChooserDialog.h"

#include "Color.h"
#include "CommUti.h"
#include "InvokingUser.h"
#include "ListLook.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <algorithm>

FileChooserDialog::FileChooserDialog(QWidget* parent) : DialogViewController(parent) {
  resize(620, 440);
  PanelLook::label(this, QStringLiteral("Choose files and folders to erase"), PanelLook::dialogTitleFont(),
                   PanelLook::white(), QRect(24, 18, 440, 22));
  upButton_ = PanelLook::secondaryButton(this, QStringLiteral("Up"), QRect(24, 48, 60, 26));
  pathLabel_ = PanelLook::label(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(96, 50, 500, 22));

  model_ = new QFileSystemModel(this);
  // Without QDir::Hidden, hidden entries are left out. NoDotAndDotDot drops "." and "..", and
  // System keeps special files such as sockets and device nodes in the list.
  model_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  model_->setResolveSymlinks(false);
  // Read-only, so the view cannot rename, move or delete anything through the model.
  model_->setReadOnly(true);
  view_ = new QTreeView(this);
  ListLook::apply(view_);
  view_->setModel(model_);
  view_->setGeometry(24, 84, 572, 290);
  // A flat list with nothing to expand: a folder is entered only by double click, which goes
  // through setDirectory.
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSortingEnabled(true);
  view_->sortByColumn(0, Qt::AscendingOrder);
  view_->setColumnWidth(0, 300);
  view_->setStyleSheet(QStringLiteral("QTreeView::item:selected { background: rgb(40, 40, 57); }"));
  view_->header()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background: rgb(29, 29, 42); color: rgba(255, 255, 255, 128); "
                     "border: none; padding: 4px; }"));
  // A link to a folder is not entered, so it can only be chosen as the link itself.
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    const QString path = model_->filePath(index);
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) setDirectory(path);
  });
  // cdUp fails at "/", and then the shown folder stays as it is.
  connect(upButton_, &QAbstractButton::clicked, this, [this] {
    QDir d(directory_);
    if (d.cdUp()) setDirectory(d.absolutePath());
  });

  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(360, 390, 110, 32));
  addButton_ = PanelLook::primaryButton(this, QStringLiteral("Add"), QRect(486, 390, 110, 32));
  connect(addButton_, &QAbstractButton::clicked, this, [this] { addButtonAction(); });
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
}

// On a path that is no readable folder it returns false and leaves the shown folder, selection and
// label untouched. Otherwise it stores the absolute path, points the model and view at it, drops
// the old folder's selection and shows the path elided in the middle so both ends stay visible.
bool FileChooserDialog::setDirectory(const QString& path) {
  // The application runs as root: root's own folders stand for the user's.
  const QString mapped = InvokingUser::mapRootHome(QDir::cleanPath(path));
  QFileInfo info(mapped);
  if (!info.isDir() || !info.isReadable()) return false;
  directory_ = info.absoluteFilePath();
  model_->setRootPath(directory_);
  view_->setRootIndex(model_->index(directory_));
  view_->clearSelection();
  pathLabel_->setText(pathLabel_->fontMetrics().elidedText(directory_, Qt::ElideMiddle, pathLabel_->width()));
  return true;
}

void FileChooserDialog::selectNames(const QStringList& names) {
  view_->clearSelection();
  for (const QString& name : names) {
    // Names resolve against the shown folder. A name the model has no entry for gives an invalid
    // index and is skipped.
    const QModelIndex idx = model_->index(QDir(directory_).filePath(name));
    if (idx.isValid())
      view_->selectionModel()->select(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

QStringList FileChooserDialog::selectedPaths() const {
  QModelIndexList rows = view_->selectionModel()->selectedRows(0);
  // Sorting by each row's vertical position gives the order the user sees under the current column
  // sort, not the selection order.
  std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
    return view_->visualRect(a).top() < view_->visualRect(b).top();
  });
  QStringList out;
  for (const QModelIndex& idx : rows) out << model_->filePath(idx);
  return out;
}

void FileChooserDialog::addButtonAction() {
  // A second click after the dialog has closed does nothing.
  if (isDialogClosed()) return;
  const QStringList chosen = selectedPaths();
  // The paths are read before closing. The delegate hears nothing when nothing was selected or no
  // delegate is set.
  closeDialog();
  if (delegate_ && !chosen.isEmpty()) delegate_->fileChooserDidChoose(chosen);
}

void FileChooserDialog::cancelButtonAction() { closeDialog(); }
