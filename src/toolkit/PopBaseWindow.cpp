/*
 * Frameless top-level window that follows the mouse. A left press records the pointer's offset
 * from the frame's top-left, moves made while the left button is held keep that offset, and any
 * release ends the drag.
 */
#include "PopBaseWindow.h"

#include "WindowNotifications.h"

#include <QMouseEvent>

PopBaseWindow::PopBaseWindow(QWidget* parent)
    : AttachedWindowBase(parent, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
  WindowNotifications::setCannotBecomeMain(this);
}

void PopBaseWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    dragging_ = true;
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  AttachedWindowBase::mousePressEvent(e);
}

void PopBaseWindow::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
  AttachedWindowBase::mouseMoveEvent(e);
}

void PopBaseWindow::mouseReleaseEvent(QMouseEvent* e) {
  dragging_ = false;
  AttachedWindowBase::mouseReleaseEvent(e);
}
