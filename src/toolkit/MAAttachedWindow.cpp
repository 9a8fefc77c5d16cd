/*
 * Builds a pop-up that lives as a child widget of its owner window rather than as a separate
 * window. create() makes it with the owner as parent, attaches it to the view at the given point
 * with the default look, and raises it above its siblings. A filter on the owner tells the
 * delegate when that window deactivates.
 */
#include "MAAttachedWindow.h"

#include "Color.h"

#include <QEvent>

MAAttachedWindow::MAAttachedWindow(QWidget* owner) : AttachedWindowBase(owner, Qt::Widget) {
  // The filter is what lets eventFilter see the owner's WindowDeactivate events.
  owner->installEventFilter(this);
}

AttachedWindowBase::Look MAAttachedWindow::defaultLook() {
  Look look;
  look.fill = getColor(50, 50, 57, 1);
  look.border = getColor(33, 33, 43, 1);
  look.borderWidth = 1;
  look.viewMargin = 2;
  look.arrowBaseWidth = 0;
  look.arrowHeight = 0;
  look.hasArrow = true;
  look.cornerRadius = 4;
  look.drawsRoundCornerBesideArrow = true;
  return look;
}

MAAttachedWindow* MAAttachedWindow::create(QWidget* view, const QPointF& point, QWidget* inWindow, int side,
                                           float distance, float /*windowBgAlpha*/) {
  if (!view || !inWindow) return nullptr;
  auto* w = new MAAttachedWindow(inWindow);
  w->attach(view, point, inWindow, side, distance, defaultLook());
  w->raise();
  return w;
}

// Both placement areas are the owner's own rectangle in its coordinates, so the pop-up is placed
// within the owner window rather than the screen; with no parent the area is empty.
QRectF MAAttachedWindow::screenArea() const { return parentWidget() ? QRectF(parentWidget()->rect()) : QRectF(); }

QRectF MAAttachedWindow::parentArea() const { return screenArea(); }

QPointF MAAttachedWindow::pointInFrameCoordinates() const { return point(); }

bool MAAttachedWindow::eventFilter(QObject* watched, QEvent* event) {
  // The delegate is told only while the pop-up is shown and has a delegate; the event always goes
  // on to the base filter as well.
  if (watched == parentWidget() && event->type() == QEvent::WindowDeactivate && isVisible() && delegate_) {
    delegate_->closeMattachedWindow();
  }
  return AttachedWindowBase::eventFilter(watched, event);
}
