#pragma once
#include <QPushButton>

// A link-like button: the pointing-hand cursor while the pointer is over it.
class JXHandButton : public QPushButton {
  Q_OBJECT
 public:
  explicit JXHandButton(QWidget* parent = nullptr);
  explicit JXHandButton(const QString& title, QWidget* parent = nullptr);

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
};
