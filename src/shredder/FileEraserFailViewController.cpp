#include "FileEraserFailViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

FileEraserFailViewController::FileEraserFailViewController(QWidget* parent) : DialogViewController(parent) {
  resize(400, 200);
  auto* icon = new QLabel(this);
  icon->setPixmap(Images::pixmap(QStringLiteral("ic_result_fail"), QSize(40, 40)));
  icon->setGeometry(30, 30, 40, 40);
  PanelLook::label(this, QStringLiteral("Erasure failed"), CommUti::regularFont(15), PanelLook::white(),
                   QRect(88, 28, 290, 22));
  PanelLook::wrappingLabel(this,
                           QStringLiteral("Some items could not be erased. The history shows which ones."),
                           CommUti::lightFont(12), PanelLook::grey(), QRect(88, 56, 290, 36));
  failNode_ = PanelLook::wrappingLabel(this, QStringLiteral("The erasure was cancelled: items not reached are "
                                                            "still on disk."),
                                       CommUti::lightFont(12), getColor(255, 196, 0, 1), QRect(88, 96, 290, 36));
  failNode_->hide();
  failViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(260, 144, 110, 32));
  connect(failViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}
