/*
 * Tree view that applies the shared dark list look, keeps a fixed-height custom header and paints
 * its own row backgrounds. The row whose number equals rowNum gets a rounded highlight, and every
 * other row gets a flat dark fill. Right-button releases go to the delegate instead of the tree,
 * and each paint ends with the row focus ring.
 */
#include "NewOutlineView.h"

#include "Color.h"
#include "CustomHeaderCell.h"
#include "ListLook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

NewOutlineView::NewOutlineView(QWidget* parent) : QTreeView(parent) {
  ListLook::apply(this);
  setUniformRowHeights(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setupHeaderCell();
}

void NewOutlineView::setupHeaderCell() {
  if (!qobject_cast<CustomHeaderCell*>(header())) setHeader(new CustomHeaderCell(this));
  header()->setFixedHeight(kHeaderHeight);
}

void NewOutlineView::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int h = option.rect.height();
  // The row number is the scrolled top divided by the uniform height: a top of 60 with scroll 90
  // and height 30 gives row 5. A zero height gives -1.
  const qint64 row = h > 0 ? (option.rect.top() + verticalScrollBar()->value()) / h : -1;
  p->save();
  if (row == rowNum_) {
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(getColor(40, 40, 57, 1));
    p->drawRoundedRect(QRectF(-horizontalOffset(), option.rect.y() + 1, kRowPaintWidth, h), 4, 4);
  } else {
    p->fillRect(option.rect, getColor(29, 29, 42, 1));
  }
  p->restore();
  QTreeView::drawRow(p, option, index);
}

void NewOutlineView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    if (aDelegate_) aDelegate_->listRightMouseDown(e);
    return;
  }
  QTreeView::mouseReleaseEvent(e);
}

void NewOutlineView::paintEvent(QPaintEvent* e) {
  QTreeView::paintEvent(e);
  ListLook::paintRowFocus(this);
}
