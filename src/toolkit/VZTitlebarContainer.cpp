/*
 * Lets a drag on the strip move its top-level window. A press records the global pointer position,
 * and each left-button move shifts the window by the distance since the last recorded point.
 */
#include "VZTitlebarContainer.h"

#include <QMouseEvent>

void VZTitlebarContainer::mousePressEvent(QMouseEvent* e) {
  last_ = e->globalPosition().toPoint();
  QWidget::mousePressEvent(e);
}

void VZTitlebarContainer::mouseMoveEvent(QMouseEvent* e) {
  QWidget* w = window();
  if ((e->buttons() & Qt::LeftButton) && w && !w->isFullScreen()) {
    const QPoint now = e->globalPosition().toPoint();
    w->move(w->pos() + (now - last_));
    last_ = now;
  }
  QWidget::mouseMoveEvent(e);
}
