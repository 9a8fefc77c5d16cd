/*
 * Paints the filled part of a progress track as a rounded rectangle barWidth_ wide, repainting
 * only when that width changes; mouse events pass through it.
 */
#include "ProgressBar.h"

#include "Color.h"

#include <QPainter>
#include <cmath>

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ProgressBar::setBarWidth(qreal width) {
  if (width == barWidth_) return;
  barWidth_ = width;
  update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  if (barWidth_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(77, 124, 255, 1));
  // The widget can be up to one point wider than barWidth_ because layoutBar rounds it up, so the
  // exact fractional width is painted here.
  p.drawRoundedRect(QRectF(0, 0, barWidth_, height()), 4, 4);
}
