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
  QLabel* titleLabel() const { return titleLabel_; }
  // The name of the result mark shown ("ic_result_ok", "ic_result_warn", "ic_result_fail").
  QString iconName() const { return iconName_; }
  // Sets the text and makes the dialog tall enough to show it whole.
  void setText(const QString& text);

 protected:
  WipeResultDialog(const QString& icon, const QString& title, const QString& text, QWidget* parent);

 private:
  TextImageButton* okButton_ = nullptr;
  QLabel* nodeLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;

 protected:
  void setIcon(const QString& name);
  QLabel* icon_ = nullptr;
  QString iconName_;
};

// Shown after a run that erased everything it should; the screen sets the text.
class WipeSuccessViewController : public WipeResultDialog {
  Q_OBJECT
 public:
  explicit WipeSuccessViewController(QWidget* parent = nullptr);
  // The run left part of the free space unerased: a warning mark and a title that says so.
  void showAsPartial();
  static QString partialTitle();
};

// Shown after a run that failed or was cancelled; the screen sets the reason.
class WipeFailViewController : public WipeResultDialog {
  Q_OBJECT
 public:
  explicit WipeFailViewController(QWidget* parent = nullptr);
  // The user stopped the run: a warning, not a failure.
  void showAsCancelled();
};
