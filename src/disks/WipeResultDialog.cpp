#include "WipeResultDialog.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

WipeResultDialog::WipeResultDialog(const QString& icon, const QString& title, const QString& text, QWidget* parent)
    : DialogViewController(parent) {
  resize(460, 190);
  auto* image = new QLabel(this);
  image->setGeometry(30, 26, 32, 32);
  image->setPixmap(Images::pixmap(icon, QSize(32, 32)));
  PanelLook::label(this, title, PanelLook::dialogTitleFont(), PanelLook::white(), QRect(76, 30, 354, 24));
  nodeLabel_ = PanelLook::wrappingLabel(this, text, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(76, 66, 354, 60));
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(320, 136, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

WipeSuccessViewController::WipeSuccessViewController(QWidget* parent)
    : WipeResultDialog(QStringLiteral("ic_result_ok"), QStringLiteral("Erasure complete"), QString(), parent) {}

WipeFailViewController::WipeFailViewController(QWidget* parent)
    : WipeResultDialog(QStringLiteral("ic_result_fail"), QStringLiteral("Erasure failed"),
                       QStringLiteral("The selected hard drive could not be erased completely. Make sure it is "
                                      "still connected and writable, then try again."),
                       parent) {}
