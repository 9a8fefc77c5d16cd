/*
 * Lays out the progress dialog shared by both erase modes: title, erasure level, round and path
 * labels, a progress bar and Cancel. Progress updates then set the bar and path text, and Cancel
 * calls the subclass's cancelled().
 */
#include "WipeProgressDialog.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "ProgressView.h"
#include "PublicUtilities.h"
#include "TextImageButton.h"

#include <QLabel>

WipeProgressDialog::WipeProgressDialog(const QString& title, QWidget* parent) : DialogViewController(parent) {
  resize(560, 210);
  PanelLook::label(this, title, PanelLook::dialogTitleFont(), PanelLook::white(), QRect(40, 26, 480, 24));
  eraserTypeLabel_ = PanelLook::label(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(40, 54, 480, 18));
  eraserRoundLabel_ = PanelLook::label(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(40, 74, 480, 18));
  eraserPathLabel_ = PanelLook::label(this, QString(), CommUti::lightFont(13), PanelLook::white(), QRect(40, 100, 480, 20));
  addProView();
}

void WipeProgressDialog::addProView() {
  eraserTypeLabel_->setText(PublicUtilities::getEraserTimes());
  progressBar_ = new ProgressView(QRect(40, 132, 480, ProgressView::kHeight), this);
  // Starting at 2 matches the floor that setRemoveProgress keeps, so the bar does not shrink
  // between start and the first update.
  progressBar_->changeProgressValue(2);
  cancelEraserButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(410, 160, 110, 32));
  connect(cancelEraserButton_, &QAbstractButton::clicked, this, [this] { cancelEraserButtonAction(); });
}

void WipeProgressDialog::setRemoveProgress(float value, const QString& text) {
  // Values below 2, including 0 and negatives, are raised to 2: for example, 0.5 shows as 2 and
  // 37.4 stays 37.4.
  progressBar_->changeProgressValue(value < 2 ? 2 : value);
  eraserPathLabel_->setText(text);
}

void WipeProgressDialog::cancelEraserButtonAction() { cancelled(); }
