/*
 * Fills the whole widget with an antialiased, borderless rounded rectangle in a translucent light
 * colour.
 */
#include "TextFiledBgView.h"

#include "Color.h"

#include <QPainter>

void TextFiledBgView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(228, 229, 237, 0.8f));
  p.drawRoundedRect(QRectF(rect()), 2, 2);
}
