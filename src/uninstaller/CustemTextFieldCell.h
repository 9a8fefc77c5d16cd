#pragma once
#include <QColor>

class QLineEdit;

// The look of the search field's editor: borderless over the search background, white text and
// a translucent selection. Qt draws the insertion point in the text colour, so it is white too;
// insertionPointColor() is the colour the design asks for, kept for a style that can draw it.
class CustemTextFieldCell {
 public:
  static QColor insertionPointColor();
  static void apply(QLineEdit* field);
};
