#pragma once
#include "ListLook.h"

// The cell of a LineTextField placed in a list; it only keeps a vertical origin for its owner.
class LineTextFieldCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  using PlainItemDelegate::PlainItemDelegate;
  double oringeY() const { return oringeY_; }
  void setOringeY(double y) { oringeY_ = y; }

 private:
  double oringeY_ = 0;
};
