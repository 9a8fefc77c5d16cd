/*
 * Builds a confirmation dialog with fixed texts; each button runs its action, and only
 * okButtonAction reaches the delegate.
 */
#include "MakeSureFileEraserViewControoler.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

MakeSureFileEraserViewControoler::MakeSureFileEraserViewControoler(QWidget* parent) : DialogViewController(parent) {
  resize(440, 200);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_warn"), QStringLiteral("Erase the selected items?"),
                          QStringLiteral("They will be overwritten and removed. Erased items cannot be recovered "
                                         "by any means."),
                          320, 48);
  noButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(176, 140, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(300, 140, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(noButton_, &QAbstractButton::clicked, this, [this] { noButtonAction(); });
}

void MakeSureFileEraserViewControoler::okButtonAction() {
  // Returns without telling the delegate when the dialog is already closed.
  if (isDialogClosed()) return;
  // The dialog closes before the delegate acts; with a null delegate, Continue is a plain close.
  closeDialog();
  if (delegate_) delegate_->makeSureToEraserSelectFiles();
}
