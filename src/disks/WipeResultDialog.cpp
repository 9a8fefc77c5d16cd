/*
 * Builds the result dialog shared by the success and failure variants: an icon, a title, wrapping
 * text and an OK button that closes it. setText regrows the text label and moves OK and the
 * dialog's bottom edge to fit. The subclasses swap the icon and title for partial or cancelled
 * outcomes.
 */
#include "WipeResultDialog.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

WipeResultDialog::WipeResultDialog(const QString& icon, const QString& title, const QString& text, QWidget* parent)
    : DialogViewController(parent) {
  resize(460, 190);
  icon_ = new QLabel(this);
  icon_->setGeometry(30, 26, 32, 32);
  setIcon(icon);
  titleLabel_ = PanelLook::label(this, title, PanelLook::dialogTitleFont(), PanelLook::white(), QRect(76, 30, 354, 24));
  nodeLabel_ = PanelLook::wrappingLabel(this, text, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(76, 62, 354, 68));
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(320, 136, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

void WipeResultDialog::setIcon(const QString& name) {
  iconName_ = name;
  icon_->setPixmap(Images::pixmap(name, QSize(32, 32)));
}

void WipeResultDialog::setText(const QString& text) {
  nodeLabel_->setText(text);
  // The text area is never shorter than its 68-pixel built height, and grows to what the wrapped
  // text needs at the label's fixed 354-pixel width; a -1 from heightForWidth also falls back to
  // 68.
  const int needed = qMax(68, nodeLabel_->heightForWidth(nodeLabel_->width()));
  nodeLabel_->resize(nodeLabel_->width(), needed);
  // OK sits 6 below the text and the dialog ends 22 below OK's 32-pixel height: with 68 the text
  // ends at 130, OK at 136, and the dialog is 190 tall, as at construction.
  const int okY = nodeLabel_->y() + needed + 6;
  okButton_->move(okButton_->x(), okY);
  resize(width(), okY + 32 + 22);
}

WipeSuccessViewController::WipeSuccessViewController(QWidget* parent)
    : WipeResultDialog(QStringLiteral("ic_result_ok"), QStringLiteral("Erasure complete"), QString(), parent) {}

QString WipeSuccessViewController::partialTitle() { return QStringLiteral("Partly erased"); }

void WipeSuccessViewController::showAsPartial() {
  setIcon(QStringLiteral("ic_result_warn"));
  titleLabel()->setText(partialTitle());
}

WipeFailViewController::WipeFailViewController(QWidget* parent)
    : WipeResultDialog(QStringLiteral("ic_result_fail"), QStringLiteral("Erasure failed"),
                       QStringLiteral("The selected hard drive could not be erased completely. Make sure it is "
                                      "still connected and writable, then try again."),
                       parent) {}

void WipeFailViewController::showAsCancelled() {
  setIcon(QStringLiteral("ic_result_warn"));
  titleLabel()->setText(QStringLiteral("Erasure cancelled"));
}
