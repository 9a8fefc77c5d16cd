/*
 * Paints a row background as a rounded rectangle 690 wide and 48 high from x 20, at the top of the
 * repainted area, lighter while selected.
 */
#include "RepairDiskTableCellView.h"

#include "Color.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

void RepairDiskTableCellView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(20, e->rect().y(), 690, 48), 8, 8);
  p.fillPath(path, isSelect_ ? getColor(255, 255, 255, 0.1f) : getColor(50, 50, 61, 1));
}
