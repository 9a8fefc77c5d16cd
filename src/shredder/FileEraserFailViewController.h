#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// The result of a run that was cancelled or in which an item could not be erased. failNode (what
// a cancel leaves behind) is shown only after a cancel. "OK" closes it.
class FileEraserFailViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit FileEraserFailViewController(QWidget* parent = nullptr);
  void closeWindow() { closeDialog(); }
  QLabel* failNode() const { return failNode_; }
  TextImageButton* failViewOkBut() const { return failViewOkBut_; }

 private:
  QLabel* failNode_ = nullptr;
  TextImageButton* failViewOkBut_ = nullptr;
};
