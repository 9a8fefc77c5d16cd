/*
 * Draws window buttons whose look follows process-wide notices from WindowNotifications, plus a
 * strip holding three of them. Every button listens to main-window and strip-hover notices from
 * any source. Hovering one strip therefore lights every such button, and main-window notices
 * affect every button alike. Each button loads only the pixmap of its current image name, at paint
 * time, and reloads it only when that name changes.
 */
#include "TabBarView.h"

#include "Images.h"
#include "WindowNotifications.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kButtonSize = 12;
}

HMTrafficButtonsContainer::HMTrafficButtonsContainer(const QString& idStr, QWidget* parent)
    : QAbstractButton(parent), idStr_(idStr) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  // setup also marks the button active, so a new button shows its active image.
  setup();
  auto& hub = WindowNotifications::instance();
  // These connections go to the shared hub, not to this button's own window.
  connect(&hub, &WindowNotifications::windowDidBecomeMain, this, &HMTrafficButtonsContainer::setActiveState);
  connect(&hub, &WindowNotifications::windowDidResignMain, this, &HMTrafficButtonsContainer::setInactiveState);
  connect(&hub, &WindowNotifications::trafficButtonMouseEnter, this, &HMTrafficButtonsContainer::hoverIn);
  connect(&hub, &WindowNotifications::trafficButtonMouseExit, this, &HMTrafficButtonsContainer::hoverOut);
}

void HMTrafficButtonsContainer::setIdStr(const QString& idStr) {
  idStr_ = idStr;
  // Changing the id drops the cached pixmap, so the next paint loads the new name.
  setup();
}

void HMTrafficButtonsContainer::setup() {
  // Only the image of the state shown is rendered, when it is first painted.
  shownName_.clear();
  shown_ = QPixmap();
  setActiveState();
}

QString HMTrafficButtonsContainer::shownImage() const {
  // For idStr "close", when active, enabled and hovered, this gives "window-button-close-hover";
  // pressedState_ does not affect the name.
  if (!activeState_ || !isEnabled()) return QStringLiteral("window-button-all-inactive");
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
  // Hover notices are ignored while inactive, so hoverState_ keeps its old value until a later
  // notice arrives while active.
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
  const QString name = shownImage();
  // The name comparison keeps repeated paints from reloading the pixmap.
  if (name != shownName_) {
    shown_ = Images::pixmap(name, QSize(kButtonSize, kButtonSize));
    shownName_ = name;
  }
  // Always drawn at 12 by 12 from the top-left, whatever the button's size.
  p.drawPixmap(QRect(0, 0, kButtonSize, kButtonSize), shown_);
}

void HMTrafficButtonsContainer::mousePressEvent(QMouseEvent* e) {
  pressedState_ = true;
  // Pressing clears hover and releasing sets it again, taking the pointer to be over the button.
  hoverState_ = false;
  QAbstractButton::mousePressEvent(e);
}

void HMTrafficButtonsContainer::mouseReleaseEvent(QMouseEvent* e) {
  pressedState_ = false;
  hoverState_ = true;
  QAbstractButton::mouseReleaseEvent(e);
}

void HMTrafficButtonsContainer::changeEvent(QEvent* e) {
  // The image name depends on isEnabled, so an enabled change repaints.
  if (e->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(e);
}

TabBarView::TabBarView(QWidget* parent) : QWidget(parent) {
  closeButton_ = new HMTrafficButtonsContainer(QStringLiteral("close"), this);
  closeButton_->setGeometry(0, 2, kButtonSize, kButtonSize);
  minButton_ = new HMTrafficButtonsContainer(QStringLiteral("minimize"), this);
  minButton_->setGeometry(18, 2, kButtonSize, kButtonSize);
  // Minimise starts disabled and inactive, zoom starts disabled, and close starts enabled.
  minButton_->setEnabled(false);
  minButton_->setInactiveState();
  zoomButton_ = new HMTrafficButtonsContainer(QStringLiteral("zoom"), this);
  zoomButton_->setGeometry(36, 2, kButtonSize, kButtonSize);
  zoomButton_->setEnabled(false);
  connect(closeButton_, &QAbstractButton::clicked, this, &TabBarView::clickCloseButton);
  connect(minButton_, &QAbstractButton::clicked, this, &TabBarView::clickMinimizeButton);
  connect(zoomButton_, &QAbstractButton::clicked, this, &TabBarView::clickZoomButton);
}

void TabBarView::setMiniButtonAction(bool enabled) {
  minButton_->setEnabled(enabled);
  // Also marks the button active; a disabled button still shows the inactive image.
  minButton_->setActiveState();
}

void TabBarView::clickCloseButton() {
  // The delegate is told before the window closes.
  if (delegate_) delegate_->closeWindowAction();
  if (QWidget* w = window()) w->close();
}

void TabBarView::clickMinimizeButton() {
  if (delegate_) delegate_->miniWindowAction();
  if (QWidget* w = window()) w->showMinimized();
}

void TabBarView::clickZoomButton() {
  QWidget* w = window();
  if (!w) return;
  if (w->isMaximized()) {
    w->showNormal();
  } else {
    w->showMaximized();
  }
}

// Posts with this strip as sender; every button in the process answers, whatever strip sent it.
void TabBarView::enterEvent(QEnterEvent*) { WindowNotifications::instance().postTrafficMouseEnter(this); }

void TabBarView::leaveEvent(QEvent*) { WindowNotifications::instance().postTrafficMouseExit(this); }
