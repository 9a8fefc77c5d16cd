/*
 * Builds the fixed 440 x 180 dialog shown after duplicates are removed: a result icon, a title,
 * the amount of space freed and an OK button that closes it.
 */
#include "DuplicationDetSuccessViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

DuplicationDetSuccessViewController::DuplicationDetSuccessViewController(uint64_t freedBytes, QWidget* parent)
    : DialogViewController(parent) {
  resize(440, 180);
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_ok"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  PanelLook::label(this, QStringLiteral("Duplicate files removed"), CommUti::regularFont(15), PanelLook::white(),
                   QRect(88, 28, 320, 22));
  // The amount is the byte count passed to the constructor, formatted by CommUti::convertVolSpace;
  // with the default of 0 the label is still shown.
  freedLabel_ = PanelLook::label(this, QStringLiteral("%1 freed").arg(CommUti::convertVolSpace(freedBytes)),
                                 CommUti::regularFont(13), PanelLook::dialogTextColor(), QRect(88, 56, 320, 20));
  sussViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(300, 122, 110, 32));
  // The lambda closes through closeWindow, so OK and the header's closeWindow take the same path.
  connect(sussViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}
