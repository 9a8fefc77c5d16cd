#pragma once
#include <QWidget>

class SortSelectBgView;

// Told when a row is pressed. Optional.
class SortSelectBgViewDelegate {
 public:
  virtual ~SortSelectBgViewDelegate() = default;
  virtual void selectSortType(SortSelectBgView* row) { (void)row; }
};

// One clickable row of a small pop-up menu: filled with the highlight colour (10, 132, 255)
// while the pointer is over it; a press reports the row. Its identifier is its object name.
class SortSelectBgView : public QWidget {
  Q_OBJECT
 public:
  explicit SortSelectBgView(QWidget* parent = nullptr);
  void setDelegate(SortSelectBgViewDelegate* d) { delegate_ = d; }
  bool isMouseIn() const { return isMouseIn_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  bool isMouseIn_ = false;
  SortSelectBgViewDelegate* delegate_ = nullptr;
};
