/*
 * Each repaint fills the whole widget with a horizontal gradient spanning its current width.
 */
#include "MidBgView.h"

#include "Color.h"

#include <QLinearGradient>
#include <QPainter>

void MidBgView::paintEvent(QPaintEvent*) {
  QLinearGradient g(0, 0, width(), 0);
  g.setColorAt(0, getColor(238, 239, 244, 1));
  g.setColorAt(1, getColor(245, 246, 250, 1));
  QPainter(this).fillRect(rect(), g);
}
