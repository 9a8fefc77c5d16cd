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
// while the pointer is over it or while it is the menu's current row for the keyboard; a press
// reports the row. Its identifier is its object name.
class SortSelectBgView : public QWidget {
  Q_OBJECT
 public:
  explicit SortSelectBgView(QWidget* parent = nullptr);
  void setDelegate(SortSelectBgViewDelegate* d) { delegate_ = d; }
  bool isMouseIn() const { return isMouseIn_; }
  bool isCurrent() const { return current_; }
  void setCurrent(bool current);
  // Reports the row as a press does.
  void pick();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  bool isMouseIn_ = false;
  bool current_ = false;
  SortSelectBgViewDelegate* delegate_ = nullptr;
};

// A pop-up menu of such rows, worked by keyboard as well: given the keyboard it marks a current
// row; Up, Down, Home and End move it over the rows that are shown and on, Enter or Space picks
// it, Escape asks the owner to close the menu, and Tab stays in it.
class SortSelectMenu : public QWidget, public SortSelectBgViewDelegate {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Takes the keyboard with `start` current (the first row that takes a pick when start is null
  // or off).
  void takeKeyboard(SortSelectBgView* start = nullptr);
  SortSelectBgView* currentRow() const;
  // The rows the keyboard can reach, top to bottom.
  QList<SortSelectBgView*> reachableRows() const;

 Q_SIGNALS:
  void escapePressed();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool) override { return true; }

 private:
  void makeCurrent(SortSelectBgView* row);
};
