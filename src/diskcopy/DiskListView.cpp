/*
 * Paints the hover strip of a drive tile and turns pointer entry, exit, clicks and activation keys
 * into delegate calls; mouseIn_, set by the enter and leave events, is read when painting.
 */
#include "DiskListView.h"

#include "AppStyle.h"
#include "Color.h"

#include <QKeyEvent>
#include <QPainter>

namespace {
const QRectF kStrip(16, 6, 368, 88);
}  // namespace

DiskListView::DiskListView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setProperty(AppStyle::kFocusRingRect, kStrip.toRect());
}

void DiskListView::paintEvent(QPaintEvent*) {
  if (!mouseIn_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(255, 255, 255, 0.03));
  p.drawRoundedRect(kStrip.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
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

void DiskListView::keyPressEvent(QKeyEvent* e) {
  const bool press = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
  // Any modifier other than the keypad flag passes the key on, so Shift+Space or Ctrl+Enter reach
  // the parent; only a bare press selects.
  if (!press || (e->modifiers() & ~Qt::KeypadModifier)) return QWidget::keyPressEvent(e);
  // Auto-repeat is swallowed rather than passed on, so holding the key selects only once.
  if (!e->isAutoRepeat() && delegate_) delegate_->doSelectDisk();
}
