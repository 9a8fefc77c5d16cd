/*
 * Paints the history outline: each row sits on a rounded strip, and the row recorded by
 * setSelectCellBackgroundColorWithRow gets the lighter strip instead of the style's selection
 * fill. Left presses go first to an optional row handler, which can keep them from the tree.
 */
#include "JXCustomOutlineView.h"

#include "Color.h"
#include "ListLook.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

JXCustomOutlineView::JXCustomOutlineView(QWidget* parent) : QTreeView(parent) {
  ListLook::apply(this);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setIndentation(18);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One Tab stop; the arrows move the current row, which is ringed while the list has the focus.
  setFocusPolicy(Qt::StrongFocus);
  setExpandsOnDoubleClick(true);
  setAllColumnsShowFocus(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = viewport()->palette();
  // This is the same colour as an unchosen strip in drawRow, so only the chosen strip stands out
  // from the background.
  pal.setColor(QPalette::Base, getColor(25, 25, 38, 1));
  // The chosen run is marked by its strip alone; the style would also fill the arrow column.
  pal.setColor(QPalette::Highlight, Qt::transparent);
  viewport()->setPalette(pal);
  setPalette(pal);
}

void JXCustomOutlineView::setSelectCellBackgroundColorWithRow(const QModelIndex& row) {
  // Kept as the column-0 sibling in a persistent index, so it survives expanding and collapsing;
  // an invalid index clears the choice.
  isSelectRow_ = row.sibling(row.row(), 0);
  viewport()->update();
}

void JXCustomOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  // Both sides are reduced to column 0, so every cell of the chosen row matches.
  const bool chosen = isSelectRow_.isValid() && index.sibling(index.row(), 0) == QModelIndex(isSelectRow_);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPainterPath strip;
  // Centres the strip in the row: with a 44-high row, y = top + (44 − 40) / 2 = top + 2.
  const int y = option.rect.y() + (option.rect.height() - kStripHeight) / 2;
  strip.addRoundedRect(QRectF(0, y, qMin(kStripWidth, viewport()->width()), kStripHeight), 4, 4);
  painter->fillPath(strip, chosen ? getColor(40, 40, 57, 1) : getColor(25, 25, 38, 1));
  painter->restore();
  QStyleOptionViewItem o = option;
  // Clearing these keeps QTreeView from painting its own highlight or focus frame over the strip.
  o.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  QTreeView::drawRow(painter, o, index);
}

void JXCustomOutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (!model() || !model()->hasChildren(index)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(getColor(255, 255, 255, 0.7f));
  // With indentation 18, the centre sits 7 pixels left of the branch area's right edge (−9 + 2).
  const QPointF c(rect.right() - indentation() / 2.0 + 2, rect.center().y() + 0.5);
  QPolygonF tri;
  if (isExpanded(index))
    tri << QPointF(c.x() - 4, c.y() - 2) << QPointF(c.x() + 4, c.y() - 2) << QPointF(c.x(), c.y() + 3);
  else
    tri << QPointF(c.x() - 2, c.y() - 4) << QPointF(c.x() - 2, c.y() + 4) << QPointF(c.x() + 3, c.y());
  painter->drawPolygon(tri);
  painter->restore();
}

void JXCustomOutlineView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rowClick_) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    // A true return keeps the press from QTreeView, so selection and expansion are left alone.
    if (idx.isValid() && rowClick_(idx, visualRect(idx), e->position().toPoint())) {
      e->accept();
      return;
    }
  }
  QTreeView::mousePressEvent(e);
}

void JXCustomOutlineView::paintEvent(QPaintEvent* e) {
  QTreeView::paintEvent(e);
  ListLook::paintRowFocus(this);
}
