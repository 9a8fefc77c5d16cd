#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// Told when the user chose to close the running browsers. Optional.
class CloseBrowerVCDelegate {
 public:
  virtual ~CloseBrowerVCDelegate() = default;
  virtual void closeBrowerButtonAction() {}
};

// Asks before running browsers are closed: "Close" closes the dialog and then tells the delegate;
// "Cancel" only closes it.
class CloseBrowerViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit CloseBrowerViewController(QWidget* parent = nullptr);
  void setDelegate(CloseBrowerVCDelegate* d) { delegate_ = d; }
  // The browsers that run, named in the note.
  void setBrowserNames(const QStringList& names);
  void cancelButtonAction() { closeDialog(); }
  void closeButtonAction();
  TextImageButton* cancelButton() const { return cancelButton_; }
  TextImageButton* closeButton() const { return closeButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* noteLabel() const { return noteLabel_; }

 private:
  QLabel* titleLabel_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TextImageButton* closeButton_ = nullptr;
  CloseBrowerVCDelegate* delegate_ = nullptr;
};
