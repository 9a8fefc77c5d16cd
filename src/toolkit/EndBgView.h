#pragma once
#include <QWidget>

// A plain background: a strip at the end of a panel (50/50/62).
class EndBgView : public QWidget {
  Q_OBJECT
 public:
  explicit EndBgView(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};
