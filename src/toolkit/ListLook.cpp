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

namespace {
constexpr char kRingedRect[] = "listLookRingedRect";

// Where the ring goes now: the current row across every column, the whole list when it has no
// current row, nothing without the keyboard.
QRect ringRect(const QAbstractItemView* view) {
  if (!view->hasFocus() || !view->model()) return {};
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return view->viewport()->rect();
  const QModelIndex first = current.siblingAtColumn(0);
  const QModelIndex last = current.siblingAtColumn(view->model()->columnCount(current.parent()) - 1);
  QRect row = view->visualRect(first).united(view->visualRect(last));
  if (row.isEmpty()) return {};
  row.setLeft(0);
  row.setRight(std::max(row.right(), view->viewport()->width() - 1));
  return row;
}
}  // namespace

void paintRowFocus(QAbstractItemView* view) {
  const QRect ring = ringRect(view);
  // The list repaints only the cells that changed when the current row moves: the rest of the
  // row left and of the row reached are painted again, so the old ring goes and the new one is
  // whole.
  const QRect before = view->property(kRingedRect).toRect();
  if (ring != before) {
    view->setProperty(kRingedRect, ring);
    view->viewport()->update(before);
    view->viewport()->update(ring);
  }
  if (ring.isEmpty()) return;
  QPainter p(view->viewport());
  AppStyle::drawFocusRing(&p, QRectF(ring), 4);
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
