#pragma once
#include "ScreenPlaceholder.h"

// The Uninstaller screen.
class UninstallViewController : public ScreenPlaceholder {
  Q_OBJECT
 public:
  explicit UninstallViewController(QWidget* parent = nullptr);
};
