/*
 * Turns a percent into a bar length in points for the current width, and paints track and bar.
 */
#include "DiskProgressView.h"

#include "Color.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

DiskProgressView::DiskProgressView(QWidget* parent) : QWidget(parent) {}

void DiskProgressView::changeProgressValue(float percent) {
  // NaN, infinity and negatives become 0; more than 100 is capped by the width check below.
  if (!std::isfinite(percent) || percent < 0) percent = 0;
  const float w = float(width());
  used_ = w * percent / 100;
  // On a 200-point bar, 99.6 gives 199.2, past 199, so the bar fills.
  if (used_ > w - 1) used_ = w;
  update();
}

void DiskProgressView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(215, 220, 231, 1));
  p.drawRoundedRect(QRectF(0, 0, width(), 6), 3, 3);
  p.setBrush(getColor(51, 98, 229, 1));
  p.drawRoundedRect(QRectF(0, 0, std::min<float>(used_, float(width())), 6), 3, 3);
}
