#pragma once
#include <QTreeView>

class QMouseEvent;

// Told of a right click on a NewOutlineView (on release).
class NewOutlineViewDelegate {
 public:
  virtual ~NewOutlineViewDelegate() = default;
  virtual void listRightMouseDown(QMouseEvent* /*event*/) {}
};

// The duplicate finder's result tree: dark rows (29/29/42), a 30-point header, and the chosen
// visible row (rowNum, 0 at first) painted 40/40/57 as a rounded strip over the first 696 points.
// Rows have one height, so a visible row's number follows from its position. A right press keeps
// the standard behaviour; the release goes to the listener.
class NewOutlineView : public QTreeView {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 30;
  static constexpr int kRowPaintWidth = 696;
  explicit NewOutlineView(QWidget* parent = nullptr);
  void setupHeaderCell();
  void setRowNum(qint64 row) { rowNum_ = row; }
  qint64 rowNum() const { return rowNum_; }
  void setADelegate(NewOutlineViewDelegate* d) { aDelegate_ = d; }
  NewOutlineViewDelegate* aDelegate() const { return aDelegate_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  NewOutlineViewDelegate* aDelegate_ = nullptr;
  qint64 rowNum_ = 0;
};
