#pragma once
#include "DialogViewController.h"

class TextImageButton;

class MarkSureDeleteWCDelegate {
 public:
  virtual ~MarkSureDeleteWCDelegate() = default;
  virtual void deleteFileButtonAction() {}
};

// Asks before the ticked copies are removed: "Cancel" closes, "Continue" closes and goes on.
class MarkSureDeleteVC : public DialogViewController {
  Q_OBJECT
 public:
  explicit MarkSureDeleteVC(QWidget* parent = nullptr);
  void setDelegate(MarkSureDeleteWCDelegate* d) { delegate_ = d; }
  void cancelButtonAction();
  void continueButtonAction();
  void closeWindow() { closeDialog(); }
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* continueButton() const { return continueButton_; }

 private:
  MarkSureDeleteWCDelegate* delegate_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* continueButton_ = nullptr;
};
