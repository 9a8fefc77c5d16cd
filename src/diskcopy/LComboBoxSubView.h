#pragma once
#include <QWidget>

// Told of a click anywhere on the chooser.
class LComboBoxSubViewDelegate {
 public:
  virtual ~LComboBoxSubViewDelegate() = default;
  virtual void doSelect() {}
};

// The copy-mode chooser's face: a 180 × 28 rounded capsule.
class LComboBoxSubView : public QWidget {
  Q_OBJECT
 public:
  explicit LComboBoxSubView(QWidget* parent = nullptr) : QWidget(parent) {}
  void setDelegate(LComboBoxSubViewDelegate* d) { delegate_ = d; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  LComboBoxSubViewDelegate* delegate_ = nullptr;
};
