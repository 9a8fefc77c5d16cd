/*
 * Fills the whole widget with an antialiased, borderless rounded rectangle in the dark list
 * colour.
 */
#include "TableViewBgCV.h"

#include "Color.h"

#include <QPainter>

void TableViewBgCV::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(29, 29, 42, 1));
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}
