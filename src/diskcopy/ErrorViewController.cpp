/*
 * Builds a 440×180 warning dialog with an icon on the left, a wrapping message label beside it and
 * a "Done" button that closes the dialog. The label starts empty; changeErrorLabelStr sets its
 * text afterwards and errorText reads it back.
 */
#include "ErrorViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

ErrorViewController::ErrorViewController(QWidget* parent) : DialogViewController(parent) {
  resize(440, 180);
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_warn"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  // The message has to fit the 320×70 box to the right of the icon and above the button.
  errorLabel_ = PanelLook::wrappingLabel(this, QString(), CommUti::regularFont(14), PanelLook::white(),
                                         QRect(88, 30, 320, 70));
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("Done"), QRect(300, 120, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
}

void ErrorViewController::changeErrorLabelStr(const QString& text) {
  errorLabel_->setText(text);
  errorLabel_->update();
}

QString ErrorViewController::errorText() const { return errorLabel_->text(); }
