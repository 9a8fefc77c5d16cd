#pragma once
#include <QWidget>

// A plain background: the main panel behind a screen's controls (25/25/38). It takes the clicks
// on the panel itself, so that they reach nothing behind it.
class RightBgView : public QWidget {
  Q_OBJECT
 public:
  explicit RightBgView(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};
