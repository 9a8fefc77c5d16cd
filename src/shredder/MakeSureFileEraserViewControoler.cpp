#include "MakeSureFileEraserViewControoler.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

MakeSureFileEraserViewControoler::MakeSureFileEraserViewControoler(QWidget* parent) : DialogViewController(parent) {
  resize(440, 200);
  auto* icon = new QLabel(this);
  icon->setPixmap(Images::pixmap(QStringLiteral("ic_result_warn"), QSize(40, 40)));
  icon->setGeometry(30, 30, 40, 40);
  PanelLook::label(this, QStringLiteral("Erase the selected items?"), CommUti::regularFont(15), PanelLook::white(),
                   QRect(88, 28, 330, 22));
  PanelLook::wrappingLabel(this,
                           QStringLiteral("They will be overwritten and removed. Erased items cannot be recovered "
                                          "by any means."),
                           CommUti::lightFont(12), PanelLook::grey(), QRect(88, 56, 320, 48));
  noButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(176, 140, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(300, 140, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(noButton_, &QAbstractButton::clicked, this, [this] { noButtonAction(); });
}

void MakeSureFileEraserViewControoler::okButtonAction() {
  if (isDialogClosed()) return;
  closeDialog();
  if (delegate_) delegate_->makeSureToEraserSelectFiles();
}
