/*
 * Lays out a fixed result dialog whose icon follows the kind and whose text label, OK button and
 * window height grow to fit the message. The constructor places the widgets, then calls setResult
 * once, so a fresh dialog shows the Success icon and empty texts.
 */
#include "RepairResultViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

RepairResultViewController::RepairResultViewController(QWidget* parent) : DialogViewController(parent) {
  resize(420, 190);
  icon_ = new QLabel(this);
  icon_->setGeometry(30, 30, 40, 40);
  title_ = PanelLook::label(this, QString(), PanelLook::dialogTitleFont(), PanelLook::white(), QRect(88, 28, 310, 22));
  text_ = PanelLook::wrappingLabel(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(88, 56, 310, 72));
  closeButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(280, 138, 110, 32));
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
  setResult(Kind::Success, QString(), QString());
}

void RepairResultViewController::setResult(Kind kind, const QString& title, const QString& text) {
  kind_ = kind;
  const QString icon = kind == Kind::Success   ? QStringLiteral("ic_result_ok")
                       : kind == Kind::Warning ? QStringLiteral("ic_result_warn")
                                               : QStringLiteral("ic_result_fail");
  icon_->setPixmap(Images::pixmap(icon, QSize(40, 40)));
  title_->setText(title);
  text_->setText(text);
  // Tall enough for the whole text.
  const int needed = qMax(72, text_->heightForWidth(text_->width()));
  text_->resize(text_->width(), needed);
  closeButton_->move(closeButton_->x(), text_->y() + needed + 10);
  resize(width(), closeButton_->y() + closeButton_->height() + 20);
}
