#pragma once
#include "ScreenContracts.h"
#include "ScreenPlaceholder.h"

// The screen of Erase Hard Drive (mode 1) and Erase Free Space (mode 2).
class WipeDiskViewController : public ScreenPlaceholder, public WipeScreenOps {
  Q_OBJECT
 public:
  explicit WipeDiskViewController(QWidget* parent = nullptr);
  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }
  void getallVolumes() override {}
  void changeFormatOrFreeSpaceView(int mode) override { mode_ = mode; }
  void endAppRemoveFolder() override {}
  int mode() const { return mode_; }

 private:
  MainWindowSuperDelegate* superDelegate_ = nullptr;
  int mode_ = 1;
};
