/*
 * Builds a status host whose look is the base look with a near-opaque black fill, a faint black
 * border colour and a zero border width; create() returns null only when no view is given.
 */
#include "MStatusAttachedWindow.h"

#include "Color.h"

MStatusAttachedWindow::MStatusAttachedWindow() { setWindowOpacity(1.0); }

AttachedWindowBase::Look MStatusAttachedWindow::defaultLook() {
  Look look = StatusAttachedWindow::defaultLook();
  look.fill = getColor(0, 0, 0, 0.98f);
  look.border = getColor(0, 0, 0, 0.3f);
  look.borderWidth = 0;
  return look;
}

MStatusAttachedWindow* MStatusAttachedWindow::create(QWidget* view, const QPointF& point, QWidget* inWindow, int side,
                                                     float distance) {
  if (!view) return nullptr;
  auto* w = new MStatusAttachedWindow;
  w->attach(view, point, inWindow, side, distance, defaultLook());
  return w;
}
