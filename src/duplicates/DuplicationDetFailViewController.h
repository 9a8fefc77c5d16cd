#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// A removal that did not remove everything, or was cancelled; "OK" closes.
class DuplicationDetFailViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit DuplicationDetFailViewController(QWidget* parent = nullptr);
  void setFailNode(const QString& text);
  void setTitle(const QString& text);
  QString failNodeText() const;
  void closeWindow() { closeDialog(); }
  TextImageButton* failViewOkBut() const { return failViewOkBut_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* failNode_ = nullptr;
  TextImageButton* failViewOkBut_ = nullptr;
};
