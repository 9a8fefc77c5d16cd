#pragma once
#include "ScreenPlaceholder.h"

// The Browser Cleaner screen.
class InternetViewController : public ScreenPlaceholder {
  Q_OBJECT
 public:
  explicit InternetViewController(QWidget* parent = nullptr);
};
