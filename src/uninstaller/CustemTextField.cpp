/*
 * A line edit that reports each focus gain to its optional delegate.
 */
#include "CustemTextField.h"

CustemTextField::CustemTextField(QWidget* parent) : QLineEdit(parent) {}

void CustemTextField::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (ctDelegate_) ctDelegate_->beginToEnditForTextField();
}
