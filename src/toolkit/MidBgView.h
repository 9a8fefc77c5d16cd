#pragma once
#include <QWidget>

// A plain background: a light panel with a left-to-right gradient (238/239/244 to 245/246/250).
class MidBgView : public QWidget {
  Q_OBJECT
 public:
  explicit MidBgView(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};
