/*
 * Paints the chooser's face as an outlined rounded capsule and passes any mouse press on it to the
 * delegate's doSelect.
 */
#include "LComboBoxSubView.h"

#include "Color.h"

#include <QPainter>

void LComboBoxSubView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(getColor(85, 85, 93, 1));
  p.setBrush(getColor(43, 43, 53, 1));
  p.drawRoundedRect(QRectF(0, 0, 180, 28).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void LComboBoxSubView::mousePressEvent(QMouseEvent*) {
  if (delegate_) delegate_->doSelect();
}
