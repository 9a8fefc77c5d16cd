#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// The result of a run in which every ticked item was erased. "OK" closes it.
class FileEraserSuccessViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit FileEraserSuccessViewController(QWidget* parent = nullptr);
  void closeWindow() { closeDialog(); }
  TextImageButton* sussViewOkBut() const { return sussViewOkBut_; }
  // A line under the text, hidden until set (the run could not be recorded, for one).
  void setNote(const QString& text);
  QLabel* note() const { return note_; }

 private:
  TextImageButton* sussViewOkBut_ = nullptr;
  QLabel* note_ = nullptr;
};
