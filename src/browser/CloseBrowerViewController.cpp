/*
 * Builds a fixed 440×200 warning dialog that asks before running browsers are closed. It has a
 * title, a note that setBrowserNames may rewrite, and the Cancel and Close buttons. Close shuts
 * the dialog first and only then tells the delegate, if one is set.
 */
#include "CloseBrowerViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

CloseBrowerViewController::CloseBrowerViewController(QWidget* parent) : DialogViewController(parent) {
  resize(440, 200);
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_warn"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  titleLabel_ = PanelLook::label(this, QStringLiteral("Close the running browsers?"), PanelLook::dialogTitleFont(),
                                 PanelLook::white(), QRect(88, 28, 320, 22));
  noteLabel_ = PanelLook::wrappingLabel(this,
                                        QStringLiteral("A browser that runs keeps its data locked. Close it now to "
                                                       "clean it; unsaved work in it may be lost."),
                                        PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(88, 56, 320, 64));
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(176, 140, 110, 32));
  closeButton_ = PanelLook::primaryButton(this, QStringLiteral("Close"), QRect(300, 140, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeButtonAction(); });
}

void CloseBrowerViewController::setBrowserNames(const QStringList& names) {
  // An empty list keeps the general note set in the constructor.
  if (names.isEmpty()) return;
  noteLabel_->setText(QStringLiteral("%1 is running and keeps its data locked. Close it now to clean it; unsaved "
                                     "work in it may be lost.")
                          .arg(names.join(QStringLiteral(", "))));
}

void CloseBrowerViewController::closeButtonAction() {
  // Once the dialog is closed, a second click does nothing, so the delegate is told at most once
  // per dialog.
  if (isDialogClosed()) return;
  closeDialog();
  if (delegate_) delegate_->closeBrowerButtonAction();
}
