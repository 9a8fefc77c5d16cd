#pragma once
#include <QWidget>

// The line between two steps of a StepProgressViewVC: blue once passed, dark before.
class StepLineView : public QWidget {
  Q_OBJECT
 public:
  explicit StepLineView(QWidget* parent = nullptr);
  bool isRuned() const { return isRuned_; }
  // Does not repaint; the owner asks for that.
  void setIsRuned(bool runed) { isRuned_ = runed; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool isRuned_ = false;
};
