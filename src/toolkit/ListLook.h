#pragma once
#include <QStyledItemDelegate>

class QAbstractItemView;

// The dark look the lists share: 29/29/42 background, white text, and no platform selection
// highlight (the lists paint their chosen row themselves).
namespace ListLook {
void apply(QAbstractItemView* view);
// Draws the focus ring around the current row while the view has the keyboard focus (around the
// whole list when no row is current); views call it at the end of their paintEvent.
void paintRowFocus(QAbstractItemView* view);
}

// An item delegate that draws items without the platform's selection and focus marks.
class PlainItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  static QStyleOptionViewItem withoutHighlight(const QStyleOptionViewItem& option);
};
