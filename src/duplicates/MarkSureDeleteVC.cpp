#include "MarkSureDeleteVC.h"

#include "PanelLook.h"
#include "TextImageButton.h"

MarkSureDeleteVC::MarkSureDeleteVC(QWidget* parent) : DialogViewController(parent) {
  resize(440, 200);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_warn"), QStringLiteral("Remove the selected files?"),
                          QStringLiteral("The ticked copies will be removed. One copy of each file stays."), 320, 48);
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(176, 140, 110, 32));
  continueButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(300, 140, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  connect(continueButton_, &QAbstractButton::clicked, this, [this] { continueButtonAction(); });
}

void MarkSureDeleteVC::cancelButtonAction() { closeWindow(); }

void MarkSureDeleteVC::continueButtonAction() {
  if (isDialogClosed()) return;
  closeWindow();
  if (delegate_) delegate_->deleteFileButtonAction();
}
