#pragma once
#include "DialogViewController.h"

class QLabel;

class TextImageButton;

// Asked when the last unticked copy of a group is ticked: "OK" or "Cancel". Read the answer
// after the dialog has closed.
class DeleteAllCopiesAlert : public DialogViewController {
  Q_OBJECT
 public:
  explicit DeleteAllCopiesAlert(QWidget* parent = nullptr);
  bool accepted() const { return accepted_; }
  void okButtonAction();
  void cancelButtonAction();
  TextImageButton* okButton() const { return okButton_; }
  QLabel* question() const { return question_; }

 private:
  bool accepted_ = false;
  QLabel* question_ = nullptr;
  TextImageButton* okButton_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
};
