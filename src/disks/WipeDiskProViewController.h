/*
 * Progress dialog for erasing a whole drive; a cancel goes to an optional delegate, which the
 * dialog does not own.
 */
#pragma once
#include "WipeProgressDialog.h"

class WipeDiskProVCDelegate {
 public:
  virtual ~WipeDiskProVCDelegate() = default;
  // Does nothing by default, so a delegate may leave it out.
  virtual void cancelWipeDiskButtonAction() {}
};

// The progress dialog of Erase Hard Drive.
class WipeDiskProViewController : public WipeProgressDialog {
  Q_OBJECT
 public:
  explicit WipeDiskProViewController(QWidget* parent = nullptr) : WipeProgressDialog(QStringLiteral("Erasing the hard drive"), parent) {}
  void setDelegate(WipeDiskProVCDelegate* d) { delegate_ = d; }

 protected:
  void cancelled() override {
    if (delegate_) delegate_->cancelWipeDiskButtonAction();
  }

 private:
  WipeDiskProVCDelegate* delegate_ = nullptr;
};
