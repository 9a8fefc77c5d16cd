/*
 * Draws a progress track and keeps a ProgressBar child sized to the stored percentage. Each value
 * change or resize recomputes the bar's width with barWidthFor and places the child along the
 * track's bottom kHeight points.
 */
#include "ProgressView.h"

#include "Color.h"
#include "ProgressBar.h"

#include <QPainter>
#include <cmath>

ProgressView::ProgressView(QWidget* parent) : QWidget(parent), pProgress1_(new ProgressBar(this)) { layoutBar(); }

ProgressView::ProgressView(const QRect& frame, QWidget* parent) : ProgressView(parent) { setGeometry(frame); }

qreal ProgressView::barWidthFor(qreal trackWidth, float percent) {
  if (!(percent > 0)) return 0;  // negative and not-a-number both land here
  const float b = static_cast<float>(trackWidth * (static_cast<double>(percent) / 100.0));
  // Within one point of full snaps to full, and anything above 100 is capped. On a 200-wide track,
  // 99.6 gives 199.2, which is above 199, so the result is 200.
  return trackWidth - 1 < b ? trackWidth : b;
}

void ProgressView::changeProgressValue(float percent) {
  percent_ = percent;
  layoutBar();
  update();
}

void ProgressView::layoutBar() {
  const qreal w = barWidthFor(width(), percent_);
  // The bar keeps the bottom 6 points of the track, whatever the track's height.
  pProgress1_->setGeometry(0, height() - kHeight, static_cast<int>(std::ceil(w)), kHeight);
  pProgress1_->setBarWidth(w);
}

void ProgressView::resizeEvent(QResizeEvent*) { layoutBar(); }

void ProgressView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(73, 75, 105, 1));
  p.drawRoundedRect(QRectF(0, height() - kHeight, width(), kHeight), 4, 4);
}
