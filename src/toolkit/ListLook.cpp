#include "ListLook.h"

#include "Color.h"

#include <QAbstractItemView>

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
}  // namespace ListLook

QStyleOptionViewItem PlainItemDelegate::withoutHighlight(const QStyleOptionViewItem& option) {
  QStyleOptionViewItem o(option);
  o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
  return o;
}

void PlainItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, withoutHighlight(option), index);
}
