#pragma once
#include "ScreenPlaceholder.h"

// The Duplicate Finder screen.
class DuplicateViewController : public ScreenPlaceholder {
  Q_OBJECT
 public:
  explicit DuplicateViewController(QWidget* parent = nullptr);
};
