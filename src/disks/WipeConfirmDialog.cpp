#include "WipeConfirmDialog.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

WipeConfirmDialog::WipeConfirmDialog(const QString& title, const QString& text, QWidget* parent)
    : DialogViewController(parent) {
  resize(460, 200);
  PanelLook::label(this, title, CommUti::regularFont(16), PanelLook::white(), QRect(30, 26, 400, 24));
  textLabel_ = PanelLook::wrappingLabel(this, text, CommUti::lightFont(13), PanelLook::grey(), QRect(30, 62, 400, 70));
  noButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(200, 146, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(320, 146, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(noButton_, &QAbstractButton::clicked, this, [this] { noButtonAction(); });
}

void WipeConfirmDialog::okButtonAction() {
  closeWindow();
  confirmed();
}
