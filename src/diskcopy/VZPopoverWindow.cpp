/*
 * A frameless translucent tool window whose VZPopoverWindowFrame child always fills it, with the
 * content view inside the frame inset by the arrow height. Resizes keep both children in step. Key
 * presses handle Escape and arrow-key focus moves, and deactivation is reported as didResignKey.
 */
#include "VZPopoverWindow.h"

#include "FocusChain.h"
#include "VZPopoverController.h"

#include <QGuiApplication>
#include <QKeyEvent>

VZPopoverWindow::VZPopoverWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  frame_ = new VZPopoverWindowFrame(this);
  frame_->setGeometry(rect());
}

void VZPopoverWindow::setPopoverContentView(QWidget* view) {
  if (view == content_) return;
  if (content_) {
    content_->hide();
    // The old content is hidden and detached but not deleted.
    content_->setParent(nullptr);
  }
  content_ = view;
  if (!view) return;
  view->setParent(frame_);
  view->setGeometry(contentRectForFrameRect(QRect(QPoint(0, 0), size())));
  view->show();
}

QRect VZPopoverWindow::frameRectForContentRect(const QRect& content) const {
  const int h = int(frame_->arrowSize().height());
  // Example: an arrow height of 10 turns a 200×100 content at the origin into a 220×120 frame at
  // (−10, −10).
  return content.adjusted(-h, -h, h, h);
}

QRect VZPopoverWindow::contentRectForFrameRect(const QRect& frame) const {
  const int h = int(frame_->arrowSize().height());
  // The result is in the panel's own coordinates, whatever the frame's position.
  return QRect(0, 0, frame.width(), frame.height()).adjusted(h, h, -h, -h);
}

void VZPopoverWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (controller_ && controller_->closesWhenEscapeKeyPressed()) controller_->closePopover(nullptr);
    return;
  }
  const bool arrow = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down;
  // This applies only to Up and Down with no modifier other than the keypad, and only while the
  // panel itself has focus.
  if (arrow && hasFocus() && !(e->modifiers() & ~Qt::KeypadModifier)) {
    FocusChain::focusNext(this, e->key() == Qt::Key_Down);
    return;
  }
  QWidget::keyPressEvent(e);
}

bool VZPopoverWindow::focusNextPrevChild(bool next) { return FocusChain::focusNext(this, next); }

void VZPopoverWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  frame_->setGeometry(rect());
  if (content_) content_->setGeometry(contentRectForFrameRect(rect()));
}

bool VZPopoverWindow::event(QEvent* e) {
  // Losing activation is what the controller treats as the panel resigning key.
  if (e->type() == QEvent::WindowDeactivate) Q_EMIT didResignKey();
  return QWidget::event(e);
}

bool VZPopoverParentWindow::isKeyWindow() const {
  // A window counts as key when it is active, or when the application is active and one of its
  // visible child popovers is.
  if (isActiveWindow()) return true;
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
  for (const QObject* child : children()) {
    const auto* w = qobject_cast<const VZPopoverWindow*>(child);
    if (w && w->isVisible() && w->isActiveWindow()) return true;
  }
  return false;
}
