#include "CustemTextFieldCell.h"

#include "Color.h"

#include <QLineEdit>

QColor CustemTextFieldCell::insertionPointColor() { return getColor(255, 255, 255, 0.6); }

void CustemTextFieldCell::apply(QLineEdit* field) {
  QPalette pal = field->palette();
  pal.setColor(QPalette::Text, Qt::white);
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, getColor(255, 255, 255, 0.5));
  pal.setColor(QPalette::Highlight, getColor(77, 124, 255, 0.6));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  field->setPalette(pal);
  field->setFrame(false);
  // The pill behind the field is its background; the application style would paint a box.
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
}
