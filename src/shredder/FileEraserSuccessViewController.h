#pragma once
#include "DialogViewController.h"

class TextImageButton;

// The result of a run in which every ticked item was erased. "OK" closes it.
class FileEraserSuccessViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit FileEraserSuccessViewController(QWidget* parent = nullptr);
  void closeWindow() { closeDialog(); }
  TextImageButton* sussViewOkBut() const { return sussViewOkBut_; }

 private:
  TextImageButton* sussViewOkBut_ = nullptr;
};
