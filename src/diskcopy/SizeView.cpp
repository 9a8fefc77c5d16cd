/*
 * Draws a rounded track with a blue bar whose width setSizeFloat derives from a percentage, e.g.
 * 50 on a 152-point bar gives 76.
 */
#include "SizeView.h"

#include "Color.h"

#include <QPainter>

void SizeView::setSizeFloat(float percent) {
  pointSize_ = float(width()) * percent / 100;
  update();
}

void SizeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(215, 220, 231, 1));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  // A zero or negative width draws only the track.
  if (pointSize_ <= 0) return;
  p.setBrush(getColor(107, 146, 242, 1));
  p.drawRoundedRect(QRectF(0, 0, pointSize_, 6).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}
