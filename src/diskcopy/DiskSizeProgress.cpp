/*
 * Repaints the inherited bar as a faint 4-point track with a blue gradient over the used length.
 */
#include "DiskSizeProgress.h"

#include "Color.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

void DiskSizeProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(255, 255, 255, 0.2));
  p.drawRoundedRect(QRectF(0, 0, width(), 4), 2, 2);
  // The gradient spans only the bar, at least one point long so its start and end never coincide.
  QLinearGradient g(0, 0, std::max<float>(used(), 1), 0);
  g.setColorAt(0, getColor(79, 157, 254, 1));
  g.setColorAt(1, getColor(51, 98, 229, 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0, 0, used(), height()), 2, 2);
}
