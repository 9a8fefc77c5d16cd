/*
 * Builds a fixed 560 × 240 progress dialog with a title, the elapsed time on the right, the
 * level's text, the "n of m" line, the current path, the bar and "Cancel". The owner drives it
 * with setRemoveProgress and setUsedTimeLabelValue. "Cancel" only forwards to the delegate, and
 * the owner closes the dialog.
 */
#include "FileEraserProgressViewController.h"

#include "NativeName.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "ProgressView.h"
#include "PublicUtilities.h"
#include "TextImageButton.h"

#include <QLabel>

namespace {
constexpr int kWidth = 560;
constexpr int kHeight = 240;
}  // namespace

FileEraserProgressViewController::FileEraserProgressViewController(QWidget* parent) : DialogViewController(parent) {
  resize(kWidth, kHeight);
  startLabel_ = PanelLook::label(this, QStringLiteral("Erasing…"), PanelLook::dialogTitleFont(), PanelLook::white(),
                                 QRect(40, 26, 300, 24));
  usedTimeLabel_ = PanelLook::label(this, QStringLiteral("0:00:00"), CommUti::lightFont(13), PanelLook::white(),
                                    QRect(360, 28, 160, 20), Qt::AlignRight | Qt::AlignVCenter);
  eraserTypeLabel_ = PanelLook::label(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(40, 54, 480, 18));
  eraserPathLabel_ = PanelLook::label(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(40, 130, 480, 18));
  eraserRoundLabel_ = PanelLook::label(this, QString(), CommUti::lightFont(12), PanelLook::white(),
                                       QRect(40, 106, 480, 18));
  addProView();
}

void FileEraserProgressViewController::addProView() {
  eraserTypeLabel_->setText(PublicUtilities::getEraserTimes());
  // (40, 144) from the bottom of the dialog, 480 × 6.
  progressBar_ = new ProgressView(QRect(40, kHeight - 144 - ProgressView::kHeight, 480, ProgressView::kHeight), this);
  // The bar starts at the 2 % floor rather than empty.
  progressBar_->changeProgressValue(2);
  cancelEraserButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(410, 182, 110, 32));
  connect(cancelEraserButton_, &QAbstractButton::clicked, this, [this] { cancelEraserButtonAction(); });
}

void FileEraserProgressViewController::setRemoveProgress(float percent, const QString& path, const QString& round) {
  eraserRoundLabel_->setText(round);
  // Values below 2 are raised to 2: 0.5 shows as 2, 50 stays 50.
  progressBar_->changeProgressValue(percent < 2 ? 2 : percent);
  // The full shown path is kept while the label shows it elided in the middle to fit its width.
  eraserPath_ = NativeName::shown(path);
  eraserPathLabel_->setText(eraserPathLabel_->fontMetrics().elidedText(eraserPath_, Qt::ElideMiddle, eraserPathLabel_->width()));
}

void FileEraserProgressViewController::setUsedTimeLabelValue(const QString& text) { usedTimeLabel_->setText(text); }

void FileEraserProgressViewController::cancelEraserButtonAction() {
  // Without a delegate, "Cancel" does nothing, and in either case the dialog stays open.
  if (delegate_) delegate_->cancelEraserButtonAction(nullptr);
}
