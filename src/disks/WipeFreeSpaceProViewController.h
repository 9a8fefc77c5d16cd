/*
 * Progress dialog for the free-space erase, titled at construction; its Cancel goes to a delegate
 * whose default handler does nothing.
 */
#pragma once
#include "WipeProgressDialog.h"

class WipeFreeSpaceProVCDelegate {
 public:
  virtual ~WipeFreeSpaceProVCDelegate() = default;
  virtual void cancelWipeSpaceButtonAction() {}
};

// The progress dialog of Erase Free Space.
class WipeFreeSpaceProViewController : public WipeProgressDialog {
  Q_OBJECT
 public:
  explicit WipeFreeSpaceProViewController(QWidget* parent = nullptr) : WipeProgressDialog(QStringLiteral("Erasing the free space"), parent) {}
  void setDelegate(WipeFreeSpaceProVCDelegate* d) { delegate_ = d; }

 protected:
  // Without a delegate Cancel is ignored, and this override never closes the dialog itself.
  void cancelled() override {
    if (delegate_) delegate_->cancelWipeSpaceButtonAction();
  }

 private:
  WipeFreeSpaceProVCDelegate* delegate_ = nullptr;
};
