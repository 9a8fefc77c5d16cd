/*
 * Sets a button's title colour through its palette's ButtonText role, while the reader returns
 * white regardless.
 */
#include "ButtonTitleColor.h"

#include <QPalette>

namespace ButtonTitleColor {
void setTitleTextColor(QAbstractButton* button, const QColor& color) {
  if (!button) return;
  QPalette pal = button->palette();
  pal.setColor(QPalette::ButtonText, color);
  button->setPalette(pal);
}

QColor titleTextColor(const QAbstractButton*) { return Qt::white; }
}  // namespace ButtonTitleColor
