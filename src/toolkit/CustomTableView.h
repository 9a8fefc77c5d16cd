#pragma once
#include <QTableView>

class QMouseEvent;

// Told of a right click on a CustomTableView.
class CustomTableViewDelegate {
 public:
  virtual ~CustomTableViewDelegate() = default;
  virtual void listRightMouseDown(QMouseEvent* /*event*/) {}
};

// The tables of the shredder, the wipe screen, the disk tool and the uninstaller: dark, a 28-point
// header, and the chosen row (rowNum, 0 at first) painted 40/40/57 as a rounded strip over the
// first 696 points. A right click goes to the listener and changes nothing else (no selection,
// no menu). The list repaints only when something changes.
class CustomTableView : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 28;
  static constexpr int kRowPaintWidth = 696;

  explicit CustomTableView(QWidget* parent = nullptr);
  // Gives every column the list header again; screens call it after changing the table.
  void setupHeaderCell();
  // Stores the chosen row and repaints.
  void setSelectNum(int row);
  // Stores the chosen row only; it shows at the next repaint.
  void setRowNum(int row) { rowNum_ = row; }
  int rowNum() const { return rowNum_; }
  void setListDelegate(CustomTableViewDelegate* d) { listDelegate_ = d; }
  CustomTableViewDelegate* listDelegate() const { return listDelegate_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  CustomTableViewDelegate* listDelegate_ = nullptr;
  int rowNum_ = 0;
};
