#pragma once
#include "ListLook.h"

// The history's text cell: the item's text in the light font at 12, at 8 points from the left,
// cut at the tail; the caption texts ("Items", "Erasure Standard", "Result") in grey, the rest white.
class HistoryTextFieldCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  using PlainItemDelegate::PlainItemDelegate;
  static bool isCaption(const QString& title);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // A text cut to fit shows whole in a tool tip.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // Draws one title the way the history's cells do.
  static void drawTitle(QPainter* painter, const QRect& cell, const QString& title);
  // Whether drawTitle cuts the title in that cell.
  static bool isElided(const QRect& cell, const QString& title);
};
