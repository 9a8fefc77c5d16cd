#include "ListLook.h"

#include "AppStyle.h"
#include "Color.h"

#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>

namespace ListLook {
void apply(QAbstractItemView* view) {
  QPalette pal = view->palette();
  pal.setColor(QPalette::Base, getColor(29, 29, 42, 1));
  pal.setColor(QPalette::Window, getColor(29, 29, 42, 1));
  pal.setColor(QPalette::Text, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::white);
  pal.setColor(QPalette::Highlight, Qt::transparent);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  view->setPalette(pal);
  view->setFrameShape(QFrame::NoFrame);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setItemDelegate(new PlainItemDelegate(view));
}

void paintRowFocus(QAbstractItemView* view) {
  if (!view->hasFocus() || !view->model()) return;
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) {
    // No row to mark (an empty list): the list itself shows that it holds the keyboard.
    QPainter p(view->viewport());
    AppStyle::drawFocusRing(&p, QRectF(view->viewport()->rect()), 4);
    return;
  }
  // The whole row: from its first to its last column.
  const QModelIndex first = current.siblingAtColumn(0);
  const QModelIndex last = current.siblingAtColumn(view->model()->columnCount(current.parent()) - 1);
  QRect row = view->visualRect(first).united(view->visualRect(last));
  if (row.isEmpty()) return;
  row.setLeft(0);
  row.setRight(std::max(row.right(), view->viewport()->width() - 1));
  QPainter p(view->viewport());
  AppStyle::drawFocusRing(&p, QRectF(row), 4);
}
}  // namespace ListLook

QStyleOptionViewItem PlainItemDelegate::withoutHighlight(const QStyleOptionViewItem& option) {
  QStyleOptionViewItem o(option);
  o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  return o;
}

void PlainItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, withoutHighlight(option), index);
}
