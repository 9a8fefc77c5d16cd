#pragma once
#include <QWidget>

// A plain background: the light rounded field behind a text entry (228/229/237 at 0.8, radius 2).
class TextFiledBgView : public QWidget {
  Q_OBJECT
 public:
  explicit TextFiledBgView(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* e) override;
};
