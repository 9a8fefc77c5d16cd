#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// What the two wipe result dialogs share: a result icon, a title, a text and "OK", which closes.
class WipeResultDialog : public DialogViewController {
  Q_OBJECT
 public:
  void closeWindow() { closeDialog(); }
  TextImageButton* okButton() const { return okButton_; }
  QLabel* nodeLabel() const { return nodeLabel_; }

 protected:
  WipeResultDialog(const QString& icon, const QString& title, const QString& text, QWidget* parent);

 private:
  TextImageButton* okButton_ = nullptr;
  QLabel* nodeLabel_ = nullptr;
};

// Shown after a run that erased everything it should; the screen sets the text.
class WipeSuccessViewController : public WipeResultDialog {
  Q_OBJECT
 public:
  explicit WipeSuccessViewController(QWidget* parent = nullptr);
};

// Shown after a run that failed or was cancelled.
class WipeFailViewController : public WipeResultDialog {
  Q_OBJECT
 public:
  explicit WipeFailViewController(QWidget* parent = nullptr);
};
