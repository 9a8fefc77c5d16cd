#pragma once
#include "ScreenPlaceholder.h"
#include "ScreenContracts.h"

// The Erase Files screen.
class FileEraserViewController : public ScreenPlaceholder {
  Q_OBJECT
 public:
  explicit FileEraserViewController(QWidget* parent = nullptr);
  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }

 private:
  MainWindowSuperDelegate* superDelegate_ = nullptr;
};
