#include "SortSelectBgView.h"

#include "Color.h"

#include <QMouseEvent>
#include <QPainter>

SortSelectBgView::SortSelectBgView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void SortSelectBgView::paintEvent(QPaintEvent*) {
  if (isMouseIn_) QPainter(this).fillRect(rect(), getColor(10, 132, 255, 1));
}

void SortSelectBgView::enterEvent(QEnterEvent*) {
  isMouseIn_ = true;
  update();
}

void SortSelectBgView::leaveEvent(QEvent*) {
  isMouseIn_ = false;
  update();
}

void SortSelectBgView::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::LeftButton && delegate_) delegate_->selectSortType(this);
}
