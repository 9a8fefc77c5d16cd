/*
 * Draws the inherited paint, then an antialiased, borderless rounded fill over it.
 */
#include "RoundedBgView.h"

#include <QPainter>

void RoundedBgView::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill_);
  p.drawRoundedRect(QRectF(rect()), 4, 4);
}
