#pragma once
#include <QPersistentModelIndex>
#include <QTreeView>

// The history outline: every row on a rounded strip 40 high across the list, the chosen row in
// the lighter colour, no platform selection highlight, a small white disclosure triangle. Clicks
// that land on a row's own buttons go to the row handler first (see setRowClickHandler).
class JXCustomOutlineView : public QTreeView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 44;
  static constexpr int kStripHeight = 40;
  static constexpr int kStripWidth = 720;

  explicit JXCustomOutlineView(QWidget* parent = nullptr);

  // The highlighted row; it follows the row through expanding and collapsing.
  void setSelectCellBackgroundColorWithRow(const QModelIndex& row);
  QModelIndex isSelectRow() const { return isSelectRow_; }

  // Asked on every left press before the view acts on it; true when the press was taken.
  using RowClickHandler = std::function<bool(const QModelIndex& index, const QRect& cellRect, const QPoint& pos)>;
  void setRowClickHandler(RowClickHandler h) { rowClick_ = std::move(h); }

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QPersistentModelIndex isSelectRow_;
  RowClickHandler rowClick_;
};
