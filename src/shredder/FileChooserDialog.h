#pragma once
#include "DialogViewController.h"

#include <QStringList>

class QFileSystemModel;
class QLabel;
class QTreeView;
class TextImageButton;

// Told what the user chose: absolute paths in the order shown, or nothing on "Cancel".
class FileChooserDialogDelegate {
 public:
  virtual ~FileChooserDialogDelegate() = default;
  virtual void fileChooserDidChoose(const QStringList& paths) { (void)paths; }
};

// The shredder's chooser: files and folders together, several at once, hidden entries not shown.
// A double click opens a folder; "Add" takes the selected entries. The chooser never shows root's
// own home: a folder there is shown from the invoking user's home instead.
class FileChooserDialog : public DialogViewController {
  Q_OBJECT
 public:
  explicit FileChooserDialog(QWidget* parent = nullptr);
  void setDelegate(FileChooserDialogDelegate* d) { delegate_ = d; }

  // Shows a folder (mapped out of root's home); false when it is no readable folder.
  bool setDirectory(const QString& path);
  QString directory() const { return directory_; }
  // Selects entries of the shown folder by name (tests and keyboard users).
  void selectNames(const QStringList& names);
  QStringList selectedPaths() const;
  void addButtonAction();
  void cancelButtonAction();

  QTreeView* fileView() const { return view_; }
  QFileSystemModel* fileModel() const { return model_; }
  TextImageButton* addButton() const { return addButton_; }
  TextImageButton* cancelButton() const { return cancelButton_; }

 private:
  QFileSystemModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  TextImageButton* addButton_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* upButton_ = nullptr;
  QString directory_;
  FileChooserDialogDelegate* delegate_ = nullptr;
};
