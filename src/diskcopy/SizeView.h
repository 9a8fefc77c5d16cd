#pragma once
#include <QWidget>

// The thin bar of a disk-copy slot: a light track and a blue bar of pointSize points.
class SizeView : public QWidget {
  Q_OBJECT
 public:
  explicit SizeView(QWidget* parent = nullptr) : QWidget(parent) {}
  void setSizeFloat(float percent);
  float pointSize() const { return pointSize_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  float pointSize_ = 0;
};
