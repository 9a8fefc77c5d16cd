#include "TabBarView.h"

#include "Images.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

HMTrafficButtonsContainer::HMTrafficButtonsContainer(const QString& idStr, QWidget* parent)
    : QAbstractButton(parent), idStr_(idStr) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  setActiveState();
}

QString HMTrafficButtonsContainer::shownImage() const {
  if (!activeState_) return QStringLiteral("window-button-all-inactive");
  return QStringLiteral("window-button-%1-%2").arg(idStr_, hoverState_ ? "hover" : "active");
}

void HMTrafficButtonsContainer::setActiveState() {
  activeState_ = true;
  update();
}

void HMTrafficButtonsContainer::setInactiveState() {
  activeState_ = false;
  update();
}

void HMTrafficButtonsContainer::hoverIn() {
  if (!activeState_) return;
  hoverState_ = true;
  update();
}

void HMTrafficButtonsContainer::hoverOut() {
  if (!activeState_) return;
  hoverState_ = false;
  update();
}

void HMTrafficButtonsContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(rect(), Images::pixmap(shownImage(), size()));
}

void HMTrafficButtonsContainer::mousePressEvent(QMouseEvent* e) {
  pressedState_ = true;
  hoverState_ = false;
  QAbstractButton::mousePressEvent(e);
}

void HMTrafficButtonsContainer::mouseReleaseEvent(QMouseEvent* e) {
  pressedState_ = false;
  hoverState_ = true;
  QAbstractButton::mouseReleaseEvent(e);
}

TabBarView::TabBarView(QWidget* parent) : QWidget(parent) {
  closeButton_ = new HMTrafficButtonsContainer(QStringLiteral("close"), this);
  closeButton_->setGeometry(0, 2, 12, 12);
  minButton_ = new HMTrafficButtonsContainer(QStringLiteral("minimize"), this);
  minButton_->setGeometry(18, 2, 12, 12);
  minButton_->setEnabled(false);
  minButton_->setInactiveState();
  zoomButton_ = new HMTrafficButtonsContainer(QStringLiteral("zoom"), this);
  zoomButton_->setGeometry(36, 2, 12, 12);
  zoomButton_->setEnabled(false);
  connect(closeButton_, &QAbstractButton::clicked, this, &TabBarView::clickCloseButton);
  connect(minButton_, &QAbstractButton::clicked, this, &TabBarView::clickMinimizeButton);
  connect(zoomButton_, &QAbstractButton::clicked, this, &TabBarView::clickZoomButton);
  if (parent) window()->installEventFilter(this);
}

void TabBarView::setMiniButtonAction(bool enabled) {
  minButton_->setEnabled(enabled);
  minButton_->setActiveState();
}

void TabBarView::clickCloseButton() {
  if (delegate_) delegate_->closeWindowAction();
  if (QWidget* w = window()) w->close();
}

void TabBarView::clickMinimizeButton() {
  if (delegate_) delegate_->miniWindowAction();
  if (QWidget* w = window()) w->showMinimized();
}

void TabBarView::clickZoomButton() {
  // Zoom stays disabled: the main window has a fixed size.
}

void TabBarView::enterEvent(QEnterEvent*) {
  for (auto* b : {closeButton_, minButton_, zoomButton_}) b->hoverIn();
}

void TabBarView::leaveEvent(QEvent*) {
  for (auto* b : {closeButton_, minButton_, zoomButton_}) b->hoverOut();
}

bool TabBarView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::WindowActivate) {
    closeButton_->setActiveState();
    if (minButton_->isEnabled()) minButton_->setActiveState();
  } else if (watched == window() && event->type() == QEvent::WindowDeactivate) {
    for (auto* b : {closeButton_, minButton_, zoomButton_}) b->setInactiveState();
  }
  return QWidget::eventFilter(watched, event);
}
