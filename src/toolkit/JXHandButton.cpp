/*
 * A flat push button that shows the pointing-hand cursor on enter and sets the arrow back on
 * leave.
 */
#include "JXHandButton.h"

JXHandButton::JXHandButton(QWidget* parent) : QPushButton(parent) { setFlat(true); }

JXHandButton::JXHandButton(const QString& title, QWidget* parent) : QPushButton(title, parent) { setFlat(true); }

void JXHandButton::enterEvent(QEnterEvent* e) {
  setCursor(Qt::PointingHandCursor);
  QPushButton::enterEvent(e);
}

void JXHandButton::leaveEvent(QEvent* e) {
  setCursor(Qt::ArrowCursor);
  QPushButton::leaveEvent(e);
}
