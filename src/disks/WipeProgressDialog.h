#pragma once
#include "DialogViewController.h"

class ProgressView;
class QLabel;
class TextImageButton;

// What the two wipe progress dialogs share: the erasure level's name, a progress bar started at 2,
// the progress text and "Cancel". Cancel only reports; the run closes the dialog when it has
// stopped.
class WipeProgressDialog : public DialogViewController {
  Q_OBJECT
 public:
  // The bar never shows less than 2, so that a stub is always there.
  void setRemoveProgress(float value, const QString& text);
  void cancelEraserButtonAction();
  void closeWindow() { closeDialog(); }

  ProgressView* progressBar() const { return progressBar_; }
  TextImageButton* cancelEraserButton() const { return cancelEraserButton_; }
  QLabel* eraserPathLabel() const { return eraserPathLabel_; }
  QLabel* eraserTypeLabel() const { return eraserTypeLabel_; }
  QLabel* eraserRoundLabel() const { return eraserRoundLabel_; }

 protected:
  WipeProgressDialog(const QString& title, QWidget* parent);
  virtual void cancelled() = 0;

 private:
  void addProView();
  ProgressView* progressBar_ = nullptr;
  TextImageButton* cancelEraserButton_ = nullptr;
  QLabel* eraserPathLabel_ = nullptr;
  QLabel* eraserTypeLabel_ = nullptr;
  QLabel* eraserRoundLabel_ = nullptr;
};
