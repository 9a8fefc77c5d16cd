#pragma once
#include "DialogViewController.h"

#include <QStringList>
#include <functional>

class FolderListModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeView;
class TextImageButton;

// Told what the user chose: absolute paths in the order shown, or nothing on "Cancel".
class FileChooserDialogDelegate {
 public:
  virtual ~FileChooserDialogDelegate() = default;
  virtual void fileChooserDidChoose(const QStringList& paths) { (void)paths; }
};

// The program's chooser. For files, the shredder's: files and folders together, several at once.
// For a folder, the Duplicate Finder's: folders only, the selected one or else the one shown.
// Hidden entries are not shown. Places on the left (the user's home and its usual folders, then the
// mounted volumes), the folder's path in a field that also takes a typed path, the folder's
// entries with their sizes in the program's units, listed in the background so that a folder of
// 100,000 files does not hold up the window. A double click or Enter opens a folder; Enter on
// files, or the accept button, takes the selected entries. The chooser never shows root's own
// home: a folder there is shown from the invoking user's home instead.
class FileChooserDialog : public DialogViewController {
  Q_OBJECT
 public:
  enum class Mode { FilesAndFolders, Folder };
  explicit FileChooserDialog(QWidget* parent = nullptr, Mode mode = Mode::FilesAndFolders);
  Mode mode() const { return mode_; }
  void setDelegate(FileChooserDialogDelegate* d) { delegate_ = d; }
  // How file sizes are written: the units of the list the choice goes to.
  void setSizeText(std::function<QString(quint64)> text);

  // Shows a folder (mapped out of root's home); false when it is no readable folder.
  bool setDirectory(const QString& path);
  QString directory() const { return directory_; }
  // Selects entries of the shown folder by name (tests and keyboard users); names not listed yet
  // are selected as their rows come in.
  void selectNames(const QStringList& names);
  QStringList selectedPaths() const;
  void addButtonAction();
  void cancelButtonAction();

  // Opens the folder typed into the path field; a typed file opens its folder with it selected.
  bool goToTypedPath();
  // Opens the folder of the places entry at that row.
  void openPlace(int row);
  // Enter or a double click on an entry: a folder opens, files are added.
  void activate(const QModelIndex& index);

  // What a cell of the entries shows (sizes in the program's units).
  QString shownText(const QModelIndex& index) const;

  QTreeView* fileView() const { return view_; }
  QListWidget* placesView() const { return places_; }
  QLineEdit* pathField() const { return pathField_; }
  FolderListModel* fileModel() const { return model_; }
  TextImageButton* addButton() const { return addButton_; }
  TextImageButton* cancelButton() const { return cancelButton_; }
  // What the dialog says when Add finds nothing to add; hidden otherwise.
  QLabel* noteLabel() const { return noteLabel_; }

 private:
  void applyPendingSelection();

  Mode mode_ = Mode::FilesAndFolders;
  QStringList pendingSelection_;
  FolderListModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QListWidget* places_ = nullptr;
  QLineEdit* pathField_ = nullptr;
  TextImageButton* addButton_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* upButton_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QString directory_;
  FileChooserDialogDelegate* delegate_ = nullptr;
};
