#pragma once
#include "DialogViewController.h"

class TextImageButton;

// Told when the user confirms the copy.
class CopyMakeSureWCDelegate {
 public:
  virtual ~CopyMakeSureWCDelegate() = default;
  virtual void beginToCopyFiles() {}
};

// The confirmation before a copy: "Copy Now" closes and then tells the delegate; "Cancel" closes.
class CopyMakeSureVC : public DialogViewController {
  Q_OBJECT
 public:
  explicit CopyMakeSureVC(QWidget* parent = nullptr);
  void setDelegate(CopyMakeSureWCDelegate* d) { delegate_ = d; }
  void cancelButtonAction() { closeDialog(); }
  void doneButtonAction();
  void closeWindow() { closeDialog(); }
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* doneButton() const { return doneButton_; }

 private:
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* doneButton_ = nullptr;
  CopyMakeSureWCDelegate* delegate_ = nullptr;
};
