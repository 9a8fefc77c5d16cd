#pragma once
#include <QWidget>

// The bar of the copy progress dialog: a light track 6 points high with a blue bar over it.
class DiskProgressView : public QWidget {
  Q_OBJECT
 public:
  explicit DiskProgressView(QWidget* parent = nullptr);
  // The bar's length: the width × percent / 100, the full width once within a point of it.
  void changeProgressValue(float percent);
  float used() const { return used_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  float used_ = 0;
};
