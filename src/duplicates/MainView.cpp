#include "MainView.h"

#include <QPainter>
#include <QPainterPath>

MainView::MainView(QWidget* parent) : QWidget(parent) {}

void MainView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The shape leaves a 17-point strip at the bottom and has a 4-point corner at the lower right.
  const qreal w = width();
  const qreal bottom = height() - 17;
  QPainterPath path;
  path.moveTo(w, 0);
  path.lineTo(w, bottom - 4);
  path.arcTo(QRectF(w - 8, bottom - 8, 8, 8), 0, -90);
  path.lineTo(0, bottom);
  path.lineTo(0, 0);
  path.closeSubpath();
  p.fillPath(path, QColor(50, 57, 66));
}
