/*
 * Paints the sidebar's background, lighter at the bottom and darker at the top.
 */
#include "MainLeftBgView.h"

#include "Color.h"

#include <QLinearGradient>
#include <QPainter>

void MainLeftBgView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, height(), 0, 0);
  g.setColorAt(0, getColor(47, 46, 64, 1));
  g.setColorAt(1, getColor(25, 25, 38, 1));
  p.fillRect(rect(), g);
}
