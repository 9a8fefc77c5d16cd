#include "FileEraserSuccessViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

FileEraserSuccessViewController::FileEraserSuccessViewController(QWidget* parent) : DialogViewController(parent) {
  resize(400, 180);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_ok"), QStringLiteral("Erasure complete"),
                          QStringLiteral("The selected items have been erased and cannot be recovered."), 290, 40);
  sussViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(260, 122, 110, 32));
  connect(sussViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}
