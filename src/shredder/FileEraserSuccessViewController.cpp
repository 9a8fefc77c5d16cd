#include "FileEraserSuccessViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

FileEraserSuccessViewController::FileEraserSuccessViewController(QWidget* parent) : DialogViewController(parent) {
  resize(400, 180);
  auto* icon = new QLabel(this);
  icon->setPixmap(Images::pixmap(QStringLiteral("ic_result_ok"), QSize(40, 40)));
  icon->setGeometry(30, 30, 40, 40);
  PanelLook::label(this, QStringLiteral("Erasure complete"), CommUti::regularFont(15), PanelLook::white(),
                   QRect(88, 28, 290, 22));
  PanelLook::wrappingLabel(this, QStringLiteral("The selected items have been erased and cannot be recovered."),
                           CommUti::lightFont(12), PanelLook::grey(), QRect(88, 56, 290, 40));
  sussViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(260, 122, 110, 32));
  connect(sussViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}
