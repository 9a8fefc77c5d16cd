/*
 * Declares the Erase Hard Drive confirmation and the optional delegate it tells when the user
 * confirms.
 */
#pragma once
#include "WipeConfirmDialog.h"

class MakeSureWipeDiskVCDelegate {
 public:
  virtual ~MakeSureWipeDiskVCDelegate() = default;
  virtual void makeSureToWipeSelectVolume() {}
};

// The confirmation of Erase Hard Drive.
class MakeSureWipeDiskViewController : public WipeConfirmDialog {
  Q_OBJECT
 public:
  explicit MakeSureWipeDiskViewController(QWidget* parent = nullptr);
  void setDelegate(MakeSureWipeDiskVCDelegate* d) { delegate_ = d; }

 protected:
  // Overrides WipeConfirmDialog's hook; with no delegate set, nobody is told.
  void confirmed() override {
    if (delegate_) delegate_->makeSureToWipeSelectVolume();
  }

 private:
  MakeSureWipeDiskVCDelegate* delegate_ = nullptr;
};
