#include "DeleteAllCopiesAlert.h"

#include "PanelLook.h"
#include "TextImageButton.h"

DeleteAllCopiesAlert::DeleteAllCopiesAlert(QWidget* parent) : DialogViewController(parent) {
  resize(440, 170);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_warn"),
                          QStringLiteral("Are you sure you want to delete all the duplicate files?"), QStringLiteral(" "),
                          320, 20);
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(176, 110, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("OK"), QRect(300, 110, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
}

void DeleteAllCopiesAlert::okButtonAction() {
  accepted_ = true;
  closeDialog();
}

void DeleteAllCopiesAlert::cancelButtonAction() { closeDialog(); }
