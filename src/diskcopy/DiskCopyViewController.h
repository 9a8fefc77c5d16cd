#pragma once
#include "ScreenPlaceholder.h"

// The Disk Copy screen.
class DiskCopyViewController : public ScreenPlaceholder {
  Q_OBJECT
 public:
  explicit DiskCopyViewController(QWidget* parent = nullptr);
};
