/*
 * Lays out the confirmation dialog at fixed coordinates in a 460 by 200 window and wires its two
 * buttons to their actions; the drive label stays empty until setDrive() fills it.
 */
#include "WipeConfirmDialog.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

WipeConfirmDialog::WipeConfirmDialog(const QString& title, const QString& text, QWidget* parent)
    : DialogViewController(parent) {
  resize(460, 200);
  PanelLook::label(this, title, PanelLook::dialogTitleFont(), PanelLook::white(), QRect(30, 26, 400, 24));
  driveLabel_ = PanelLook::label(this, QString(), CommUti::regularFont(13), PanelLook::white(), QRect(30, 56, 400, 20));
  textLabel_ = PanelLook::wrappingLabel(this, text, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(30, 82, 400, 56));
  noButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(200, 146, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(320, 146, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(noButton_, &QAbstractButton::clicked, this, [this] { noButtonAction(); });
}

void WipeConfirmDialog::setDrive(const QString& name, const QString& device) {
  // Without a name only the device is shown; otherwise the name is quoted with the device after
  // it, for example “Backup” (/dev/disk4s1). The label shows the text elided in the middle to fit
  // its 400-pixel width, and the tooltip keeps all of it.
  const QString shown = name.isEmpty() ? device : QStringLiteral("\u201C%1\u201D (%2)").arg(name, device);
  driveLabel_->setText(driveLabel_->fontMetrics().elidedText(shown, Qt::ElideMiddle, driveLabel_->width()));
  driveLabel_->setToolTip(shown);
}

void WipeConfirmDialog::okButtonAction() {
  closeWindow();
  confirmed();
}
