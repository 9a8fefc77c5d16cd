#pragma once
#include "DialogViewController.h"

#include <cstdint>

class QLabel;
class TextImageButton;

// The ticked copies are gone; shows the space given back. "OK" closes.
class DuplicationDetSuccessViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit DuplicationDetSuccessViewController(uint64_t freedBytes = 0, QWidget* parent = nullptr);
  void closeWindow() { closeDialog(); }
  QLabel* freedLabel() const { return freedLabel_; }
  TextImageButton* sussViewOkBut() const { return sussViewOkBut_; }

 private:
  QLabel* freedLabel_ = nullptr;
  TextImageButton* sussViewOkBut_ = nullptr;
};
