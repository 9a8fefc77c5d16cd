#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// The launcher's one dialog: why ZQ Orvelle was not started and what to do about it. "OK",
// Escape and Enter close it.
class RightsRefusedViewController : public DialogViewController {
  Q_OBJECT
 public:
  RightsRefusedViewController(const QString& title, const QString& text, QWidget* parent = nullptr);
  QString title() const;
  QString text() const;
  TextImageButton* okButton() const { return okButton_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  TextImageButton* okButton_ = nullptr;
};

// Shows the dialog in an application of its own, on the screen; returns once it is closed.
// The window's title is the dialog's title, which task bars show.
void showRightsRefused(const QString& title, const QString& text);
