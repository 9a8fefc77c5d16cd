/*
 * A confirmation dialog laid out by hand: a warning icon, a question that wraps, and Cancel and OK
 * buttons set below however tall the question turns out. OK records the answer before it closes.
 * Cancel only closes, so accepted() stays false.
 */
#include "DeleteAllCopiesAlert.h"

#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>
#include <algorithm>

namespace {
constexpr int kWidth = 440;
constexpr int kTextLeft = 88;
// 440 - 88 - 30 leaves 322 px for the text.
constexpr int kTextWidth = kWidth - kTextLeft - 30;
}  // namespace

DeleteAllCopiesAlert::DeleteAllCopiesAlert(QWidget* parent) : DialogViewController(parent) {
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_warn"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  // The question wraps: it is longer than one line of the dialog.
  question_ = PanelLook::wrappingLabel(this, QStringLiteral("Are you sure you want to delete all the duplicate files?"),
                                       PanelLook::dialogTitleFont(), PanelLook::white(), QRect(kTextLeft, 28, kTextWidth, 22));
  // The height follows the wrapped text at that width, but is never less than one 22 px line.
  question_->setFixedHeight(std::max(question_->heightForWidth(kTextWidth), 22));
  // Buttons sit 30 px under the question and no higher than 98: a one-line question gives 28 + 22
  // + 30 = 80, so 98.
  const int buttonsTop = std::max(28 + question_->height() + 30, 98);
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(kWidth - 264, buttonsTop, 110, 32));
  okButton_ = PanelLook::primaryButton(this, QStringLiteral("OK"), QRect(kWidth - 140, buttonsTop, 110, 32));
  // The height is the button top plus the 32 px buttons and a 28 px margin, so 98 + 60 = 158 for
  // one line.
  resize(kWidth, buttonsTop + 32 + 28);
  connect(okButton_, &QAbstractButton::clicked, this, [this] { okButtonAction(); });
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
}

void DeleteAllCopiesAlert::okButtonAction() {
  // Set before closing, so the answer is ready when read after the dialog has gone.
  accepted_ = true;
  closeDialog();
}

void DeleteAllCopiesAlert::cancelButtonAction() { closeDialog(); }
