#pragma once
#include "DialogViewController.h"

#include <QStringList>

class QLabel;
class TextImageButton;

// The notice that names the dropped or chosen items that were left out of the list because their
// file system keeps copies that overwriting cannot reach (memory, swap, a lower layer) or cannot be
// written at all. Shown with presentDialog by the shredder, as the NTFS notice is; "OK" closes it.
class LeftOutViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit LeftOutViewController(QWidget* parent = nullptr);

  // One line per item: its path and why it was left out.
  void setItems(const QStringList& lines);
  // Why an item on a file system of this type cannot be erased here; empty for other types.
  static QString reasonFor(const QString& fsType);

  QLabel* itemsLabel() const { return itemsLabel_; }
  TextImageButton* okButton() const { return okButton_; }

 private:
  QLabel* itemsLabel_ = nullptr;
  TextImageButton* okButton_ = nullptr;
};
