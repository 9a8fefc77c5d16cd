/*
 * Builds a dark table with the shared list look, no grid, a hidden row header and the custom
 * header. Painting draws the chosen-row strip on the viewport first, so the cells paint over it,
 * then paints row focus. Right-button presses, releases, double clicks and context-menu events are
 * all consumed; only the press reaches the listener.
 */
#include "CustomTableView.h"

#include "Color.h"
#include "CustomHeaderCell.h"
#include "ListLook.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

CustomTableView::CustomTableView(QWidget* parent) : QTableView(parent) {
  ListLook::apply(this);
  setShowGrid(false);
  verticalHeader()->hide();
  setupHeaderCell();
}

void CustomTableView::setupHeaderCell() {
  if (!qobject_cast<CustomHeaderCell*>(horizontalHeader())) setHorizontalHeader(new CustomHeaderCell(this));
  horizontalHeader()->setFixedHeight(kHeaderHeight);
}

void CustomTableView::setSelectNum(int row) {
  rowNum_ = row;
  viewport()->update();
}

void CustomTableView::paintEvent(QPaintEvent* e) {
  // The strip is skipped without a model or for a row outside the model's range, including
  // negative rows.
  if (model() && rowNum_ >= 0 && rowNum_ < model()->rowCount(rootIndex())) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(getColor(40, 40, 57, 1));
    // Starting at minus the horizontal offset makes the strip scroll sideways with the cells.
    p.drawRoundedRect(QRectF(-horizontalOffset(), rowViewportPosition(rowNum_), kRowPaintWidth, rowHeight(rowNum_)),
                      4, 4);
  }
  QTableView::paintEvent(e);
  ListLook::paintRowFocus(this);
}

void CustomTableView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // Right presses never reach the base class, so the selection stays as it was.
    if (listDelegate_) listDelegate_->listRightMouseDown(e);
    e->accept();
    return;
  }
  QTableView::mousePressEvent(e);
}

void CustomTableView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  QTableView::mouseReleaseEvent(e);
}

void CustomTableView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    e->accept();
    return;
  }
  QTableView::mouseDoubleClickEvent(e);
}

// Accepting without showing anything stops the event from going on to the parent widget.
void CustomTableView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }
