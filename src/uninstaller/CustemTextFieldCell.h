#pragma once
#include <QColor>

class QLineEdit;

// The look of the search field's editor: borderless over the search background, with a white
// insertion point at alpha 0.6. Qt draws the insertion point in the text colour, so the typed
// text shares it.
class CustemTextFieldCell {
 public:
  static QColor insertionPointColor();
  static void apply(QLineEdit* field);
};
