#pragma once
#include "ImageStateButton.h"

class QLabel;

// A text button with a small "ic_add" icon before its title.
class TextIconImageBtton : public ImageStateButton {
  Q_OBJECT
 public:
  explicit TextIconImageBtton(QWidget* parent = nullptr);
  void setTextWithName(const QString& title, float fontSize);
  float titleAlpha() const;
  QLabel* titleLabel() const { return textField_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* textField_ = nullptr;
};
