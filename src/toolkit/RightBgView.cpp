/*
 * Fills the widget with the panel colour and accepts presses and releases, so they do not
 * propagate to the parent.
 */
#include "RightBgView.h"

#include "Color.h"

#include <QMouseEvent>
#include <QPainter>

void RightBgView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), getColor(25, 25, 38, 1)); }

void RightBgView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void RightBgView::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
