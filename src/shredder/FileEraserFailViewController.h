#pragma once
#include "DialogViewController.h"

#include <QStringList>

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
  // Why items were not erased, one line each, under the text; hidden while empty.
  void setReasons(const QStringList& lines);
  QLabel* reasons() const { return reasons_; }
  TextImageButton* failViewOkBut() const { return failViewOkBut_; }

 private:
  QLabel* failNode_ = nullptr;
  QLabel* reasons_ = nullptr;
  TextImageButton* failViewOkBut_ = nullptr;
};
