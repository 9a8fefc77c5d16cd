#include "DuplicationDetFailViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

DuplicationDetFailViewController::DuplicationDetFailViewController(QWidget* parent) : DialogViewController(parent) {
  resize(440, 180);
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_fail"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  title_ = PanelLook::label(this, QStringLiteral("Removal stopped"), CommUti::regularFont(15), PanelLook::white(),
                   QRect(88, 28, 320, 22));
  failNode_ = PanelLook::wrappingLabel(this, QStringLiteral("The removal was cancelled. Files not yet removed are still there."),
                                       CommUti::lightFont(12), PanelLook::grey(), QRect(88, 56, 320, 48));
  failViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(300, 122, 110, 32));
  connect(failViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

void DuplicationDetFailViewController::setFailNode(const QString& text) { failNode_->setText(text); }

QString DuplicationDetFailViewController::failNodeText() const { return failNode_->text(); }

void DuplicationDetFailViewController::setTitle(const QString& text) { title_->setText(text); }
