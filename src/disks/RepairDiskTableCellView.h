#pragma once
#include <QWidget>

// A row background of the volume table as an interface file may use it: a rounded strip 690 wide
// and 48 high from x 20, in 50/50/61, or white at 0.1 while isSelect is set.
class RepairDiskTableCellView : public QWidget {
  Q_OBJECT
 public:
  explicit RepairDiskTableCellView(QWidget* parent = nullptr) : QWidget(parent) {}
  bool isSelect() const { return isSelect_; }
  void setIsSelect(bool select) {
    isSelect_ = select;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool isSelect_ = false;
};
