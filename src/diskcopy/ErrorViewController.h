/*
 * Declares a dialog that shows one message beside a warning icon. The "Done" button and
 * closeWindow both end it through closeDialog, and okButton hands the button to callers.
 */
#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// A message of the disk-copy screen with a "Done" button.
class ErrorViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit ErrorViewController(QWidget* parent = nullptr);
  void changeErrorLabelStr(const QString& text);
  QString errorText() const;
  void okButtonAction() { closeDialog(); }
  void closeWindow() { closeDialog(); }
  TextImageButton* okButton() const { return okButton_; }

 private:
  QLabel* errorLabel_ = nullptr;
  TextImageButton* okButton_ = nullptr;
};
