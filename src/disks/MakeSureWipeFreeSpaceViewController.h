/*
 * Confirmation dialog for erasing free space. Each confirmed() call is passed on to the delegate
 * given through setDelegate. With no delegate set, the call does nothing.
 */
#pragma once
#include "WipeConfirmDialog.h"

class MakeSureWipeFreeSpaceVCDelegate {
 public:
  virtual ~MakeSureWipeFreeSpaceVCDelegate() = default;
  virtual void makeSureToWipeFreeSpaceSelectVolume() {}
};

// The confirmation of Erase Free Space.
class MakeSureWipeFreeSpaceViewController : public WipeConfirmDialog {
  Q_OBJECT
 public:
  explicit MakeSureWipeFreeSpaceViewController(QWidget* parent = nullptr);
  void setDelegate(MakeSureWipeFreeSpaceVCDelegate* d) { delegate_ = d; }

 protected:
  void confirmed() override {
    if (delegate_) delegate_->makeSureToWipeFreeSpaceSelectVolume();
  }

 private:
  // This pointer is never deleted here. It stays null until setDelegate is called.
  MakeSureWipeFreeSpaceVCDelegate* delegate_ = nullptr;
};
