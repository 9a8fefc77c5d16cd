/*
 * Paints one of five pixmaps for a window button, chosen from the name in shown_ and from the
 * pressed state. Enter and leave change the shared capture count of the button's group and
 * broadcast the group signal. Every button of the group, this one included, answers that signal
 * through updateRollOverImage. Activation and enabled changes go through updateImage instead.
 */
#include "TCWindowButton.h"

#include "TCWindowButtonGroup.h"

#include <QEvent>
#include <QPainter>

TCWindowButton* TCWindowButton::windowButtonWithSize(const QSize& size, const QString& groupIdentifier,
                                                     QWidget* parent) {
  // Only wraps the constructor.
  return new TCWindowButton(size, groupIdentifier, parent);
}

TCWindowButton::TCWindowButton(const QSize& size, const QString& groupIdentifier, QWidget* parent)
    : QAbstractButton(parent), groupIdentifier_(groupIdentifier),
      group_(TCWindowButtonGroup::groupWithIdentifier(groupIdentifier)) {
  setGeometry(QRect(QPoint(0, 0), size));
  setFocusPolicy(Qt::NoFocus);
  // Any group announcement makes this button check its rollover state again.
  connect(group_, &TCWindowButtonGroup::didUpdateRolloverState, this, &TCWindowButton::updateRollOverImage);
  updateImage();
}

void TCWindowButton::showImage(const QString& which) {
  // Setting the same name again repaints nothing.
  if (shown_ == which) return;
  shown_ = which;
  update();
}

void TCWindowButton::setButtonEnabled(bool enabled) {
  setEnabled(enabled);
  updateImage();
}

void TCWindowButton::updateImage() {
  if (isEnabled()) {
    updateActiveImage();
  } else {
    showImage(QStringLiteral("inactive"));
  }
}

void TCWindowButton::updateActiveImage() {
  // "activeNotKey" is used when the top-level window is not the active one.
  showImage(window() && window()->isActiveWindow() ? QStringLiteral("active") : QStringLiteral("activeNotKey"));
}

void TCWindowButton::updateRollOverImage() {
  if (group_->shouldDisplayRollOver() && isEnabled()) {
    showImage(QStringLiteral("rollover"));
  } else {
    updateImage();
  }
}

void TCWindowButton::paintEvent(QPaintEvent*) {
  const QPixmap* pm = &activeImage_;
  // A held-down button uses the pressed image when one is set, ahead of every shown name; "active"
  // falls through to activeImage_.
  if (isDown() && !pressedImage_.isNull()) {
    pm = &pressedImage_;
  } else if (shown_ == QLatin1String("rollover")) {
    pm = &rolloverImage_;
  } else if (shown_ == QLatin1String("inactive")) {
    pm = &inactiveImage_;
  } else if (shown_ == QLatin1String("activeNotKey")) {
    pm = &activeNotKeyWindowImage_;
  }
  // A null image for the chosen state draws nothing, with no fallback.
  if (pm->isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(rect(), *pm);
}

void TCWindowButton::enterEvent(QEnterEvent* e) {
  // The count is raised before this button checks it, so the first button entered already shows
  // rollover.
  group_->didCaptureMousePointer();
  updateRollOverImage();
  // The other buttons of the group light too.
  Q_EMIT group_->didUpdateRolloverState(group_);
  QAbstractButton::enterEvent(e);
}

void TCWindowButton::leaveEvent(QEvent* e) {
  // A release never drops the count below 0.
  group_->didReleaseMousePointer();
  updateRollOverImage();
  Q_EMIT group_->didUpdateRolloverState(group_);
  QAbstractButton::leaveEvent(e);
}

void TCWindowButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange || e->type() == QEvent::EnabledChange) updateImage();
  QAbstractButton::changeEvent(e);
}
