#pragma once
#include <QWidget>

// The usage bar of a drive tile: a faint track 4 points high and a blue gradient bar.
class DiskSizeProgress : public QWidget {
  Q_OBJECT
 public:
  explicit DiskSizeProgress(QWidget* parent = nullptr);
  // The bar's length: the width × percent / 100, the full width once within a point of it.
  void changeProgressValue(float percent);
  float used() const { return used_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  float used_ = 0;
};
