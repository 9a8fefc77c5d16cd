/*
 * Hosts a dialog's view in an application-modal window set up by attach with defaultLook. runModal
 * runs a private event loop that closeEvent quits, and closed_ keeps a closed host from being
 * shown again or closing twice. An optional delegate is told about enter, leave and loss of
 * activation. Keys reaching the host itself are forwarded once to the view, and Tab order comes
 * from FocusChain.
 */
#include "StatusAttachedWindow.h"

#include "FocusChain.h"

#include "Color.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QEventLoop>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

StatusAttachedWindow::StatusAttachedWindow() {
  setWindowOpacity(0.99);
  setWindowModality(Qt::ApplicationModal);
}

AttachedWindowBase::Look StatusAttachedWindow::defaultLook() {
  Look look;
  // Without a blurred backdrop the fill is nearly opaque, as on systems that had none.
  look.fill = getColor(0, 0, 0, 0.98f);
  look.border = getColor(28, 29, 38, 1);
  look.borderWidth = 1;
  look.viewMargin = 1;
  look.arrowBaseWidth = 15;
  look.arrowHeight = 10;
  look.hasArrow = false;
  look.cornerRadius = 6;
  look.drawsRoundCornerBesideArrow = true;
  return look;
}

StatusAttachedWindow* StatusAttachedWindow::create(QWidget* view, const QPointF& point, QWidget* inWindow, int side,
                                                   float distance) {
  if (!view) return nullptr;
  auto* w = new StatusAttachedWindow;
  w->attach(view, point, inWindow, side, distance, defaultLook());
  return w;
}

void StatusAttachedWindow::center() {
  QScreen* screen = windowHandle() ? windowHandle()->screen() : nullptr;
  // The screen is chosen from the host's own window, then inWindow_'s top window, then the primary
  // screen; with no screen at all, nothing moves.
  if (!screen && inWindow_ && inWindow_->window()->windowHandle()) screen = inWindow_->window()->windowHandle()->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect r = frameGeometry();
  r.moveCenter(screen->availableGeometry().center());
  move(r.topLeft());
}

void StatusAttachedWindow::attachTo(QWidget* window) {
  if (!window) return;
  QWidget* top = window->window();
  // winId() creates the native window, so windowHandle() exists and the transient parent can be
  // set before the host is shown.
  winId();
  if (windowHandle() && top->windowHandle()) windowHandle()->setTransientParent(top->windowHandle());
  QRect r = frameGeometry();
  r.moveCenter(top->frameGeometry().center());
  move(r.topLeft());
}

void StatusAttachedWindow::open() {
  if (closed_) return;
  show();
  raise();
  activateWindow();
}

void StatusAttachedWindow::runModal() {
  if (closed_) return;
  QEventLoop loop;
  loop_ = &loop;
  // A host that deletes itself on closing may be gone by the time its loop returns (closed from a
  // dialog nested inside it, its deletion runs in this loop).
  QPointer<StatusAttachedWindow> self(this);
  open();
  // Blocks here until closeEvent quits this loop; closing a nested host quits only that host's own
  // loop.
  loop.exec(QEventLoop::DialogExec);
  // If the host was deleted while the loop ran, writing loop_ would touch freed memory, hence the
  // QPointer check.
  if (self) loop_ = nullptr;
}

void StatusAttachedWindow::closeEvent(QCloseEvent* e) {
  e->accept();
  // A second close is accepted but quits no loop and sends no signal, so windowWillClose fires
  // only once.
  if (closed_) return;
  closed_ = true;
  if (loop_) loop_->quit();
  Q_EMIT windowWillClose();
}

void StatusAttachedWindow::enterEvent(QEnterEvent*) {
  if (delegate_) delegate_->mouseInWindow(true);
}

void StatusAttachedWindow::leaveEvent(QEvent*) {
  if (delegate_) delegate_->mouseInWindow(false);
}

void StatusAttachedWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() && delegate_) {
    delegate_->isHiddenWindow();
  }
  PopBaseWindow::changeEvent(e);
}

void StatusAttachedWindow::keyPressEvent(QKeyEvent* e) {
  QWidget* v = view();
  QWidget* focus = QApplication::focusWidget();
  // A key the dialog left unused comes back up here from the dialog: it is not sent again.
  if (v && !forwardingKey_ && focus != v && !v->isAncestorOf(focus)) {
    // Ignoring the event first lets the view's answer be read from isAccepted(). The flag keeps
    // the event, when it comes back up to this handler, from being forwarded again.
    forwardingKey_ = true;
    e->ignore();
    QCoreApplication::sendEvent(v, e);
    forwardingKey_ = false;
    if (e->isAccepted()) return;
  }
  PopBaseWindow::keyPressEvent(e);
}

bool StatusAttachedWindow::focusNextPrevChild(bool next) { return FocusChain::focusNext(this, next); }
