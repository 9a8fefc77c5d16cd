/*
 * Fills its exposed area with one colour once isRuned_ is set and with another otherwise.
 */
#include "StepLineView.h"

#include "Color.h"

#include <QPaintEvent>
#include <QPainter>

StepLineView::StepLineView(QWidget* parent) : QWidget(parent) {}

void StepLineView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), isRuned_ ? getColor(18, 115, 239, 1) : getColor(32, 32, 39, 1));
}
