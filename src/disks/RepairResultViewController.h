#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// The result of a format, rename or eject: an icon and a title by outcome, the text that says what
// happened (or why not), and "OK", which closes it.
class RepairResultViewController : public DialogViewController {
  Q_OBJECT
 public:
  enum class Kind { Success, Warning, Failure };
  explicit RepairResultViewController(QWidget* parent = nullptr);
  void setResult(Kind kind, const QString& title, const QString& text);
  void closeWindow() { closeDialog(); }

  Kind kind() const { return kind_; }
  QLabel* iconLabel() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  TextImageButton* closeButton() const { return closeButton_; }

 private:
  Kind kind_ = Kind::Success;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  TextImageButton* closeButton_ = nullptr;
};
