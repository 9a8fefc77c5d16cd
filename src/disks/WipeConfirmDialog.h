#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// What the two wipe confirmations share: a title, a warning, "Continue" and "Cancel". "Continue"
// closes the dialog and then reports; "Cancel" only closes.
class WipeConfirmDialog : public DialogViewController {
  Q_OBJECT
 public:
  void okButtonAction();
  void noButtonAction() { closeWindow(); }
  void closeWindow() { closeDialog(); }

  TextImageButton* okButton() const { return okButton_; }
  TextImageButton* noButton() const { return noButton_; }
  QLabel* textLabel() const { return textLabel_; }
  // Names the drive the confirmation is about, so that the user sees what will be erased.
  void setDrive(const QString& name, const QString& device);
  QLabel* driveLabel() const { return driveLabel_; }

 protected:
  WipeConfirmDialog(const QString& title, const QString& text, QWidget* parent);
  virtual void confirmed() = 0;

 private:
  TextImageButton* okButton_ = nullptr;
  TextImageButton* noButton_ = nullptr;
  QLabel* textLabel_ = nullptr;
  QLabel* driveLabel_ = nullptr;
};
