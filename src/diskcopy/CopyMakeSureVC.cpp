/*
 * Asks for confirmation before a copy starts. Copy Now closes the dialog and tells the delegate to
 * begin copying.
 */
#include "CopyMakeSureVC.h"

#include "PanelLook.h"
#include "TextImageButton.h"

CopyMakeSureVC::CopyMakeSureVC(QWidget* parent) : DialogViewController(parent) {
  resize(440, 200);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_warn"), QStringLiteral("Copy the selected items?"),
                          QStringLiteral("They will be copied into a new folder named after the date and time on "
                                         "the destination drive. Nothing on the drive is overwritten."),
                          320, 48);
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(176, 140, 110, 32));
  doneButton_ = PanelLook::primaryButton(this, QStringLiteral("Copy Now"), QRect(300, 140, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
}

void CopyMakeSureVC::doneButtonAction() {
  // A second click after the dialog has closed does nothing, so the copy is not begun twice.
  if (isDialogClosed()) return;
  // The dialog is closed before the delegate starts the copy.
  closeDialog();
  if (delegate_) delegate_->beginToCopyFiles();
}
