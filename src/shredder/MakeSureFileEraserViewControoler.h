#pragma once
#include "DialogViewController.h"

class TextImageButton;

// Told when the user confirms the erasure ("Continue"). Optional.
class MakeSureFileEraserVCDelegate {
 public:
  virtual ~MakeSureFileEraserVCDelegate() = default;
  virtual void makeSureToEraserSelectFiles() {}
};

// The confirmation before the ticked items are erased: "Continue" closes and then tells the
// delegate; "Cancel" only closes.
class MakeSureFileEraserViewControoler : public DialogViewController {
  Q_OBJECT
 public:
  explicit MakeSureFileEraserViewControoler(QWidget* parent = nullptr);
  void setDelegate(MakeSureFileEraserVCDelegate* d) { delegate_ = d; }
  void okButtonAction();
  void noButtonAction() { closeDialog(); }
  TextImageButton* okButton() const { return okButton_; }
  TextImageButton* noButton() const { return noButton_; }

 private:
  TextImageButton* okButton_ = nullptr;
  TextImageButton* noButton_ = nullptr;
  MakeSureFileEraserVCDelegate* delegate_ = nullptr;
};
