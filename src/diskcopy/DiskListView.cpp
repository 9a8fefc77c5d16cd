#include "DiskListView.h"

#include "Color.h"

#include <QPainter>

DiskListView::DiskListView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void DiskListView::paintEvent(QPaintEvent*) {
  if (!mouseIn_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(255, 255, 255, 0.03));
  p.drawRoundedRect(QRectF(16, 6, 368, 88).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void DiskListView::enterEvent(QEnterEvent*) {
  mouseIn_ = true;
  if (delegate_) delegate_->mouseInView();
  update();
}

void DiskListView::leaveEvent(QEvent*) {
  mouseIn_ = false;
  if (delegate_) delegate_->mouseOutView();
  update();
}

void DiskListView::mousePressEvent(QMouseEvent*) {
  if (delegate_) delegate_->doSelectDisk();
}
