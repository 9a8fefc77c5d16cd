#pragma once
#include <QWidget>

// The sidebar's background: a vertical gradient from the bottom to the top.
class MainLeftBgView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};
