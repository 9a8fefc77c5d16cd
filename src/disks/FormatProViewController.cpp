/*
 * Shows a format's progress in a fixed 480 by 150 dialog: a title naming the volume, a line for
 * the current step, and a bar that the owner moves through setProgress as the format runs.
 */
#include "FormatProViewController.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "ProgressView.h"

#include <QLabel>

FormatProViewController::FormatProViewController(QWidget* parent) : DialogViewController(parent) {
  resize(480, 150);
  titleLabel_ = PanelLook::label(this, QStringLiteral("Formatting…"), PanelLook::dialogTitleFont(), PanelLook::white(),
                                 QRect(40, 28, 400, 24));
  stepLabel_ = PanelLook::label(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(40, 60, 400, 18));
  progressBar_ = new ProgressView(QRect(40, 96, 400, ProgressView::kHeight), this);
  // Starts at 2, the same floor setProgress keeps, so the bar is never drawn empty.
  progressBar_->changeProgressValue(2);
}

void FormatProViewController::setVolumeName(const QString& name) {
  const QString title = QStringLiteral("Formatting \"%1\"…").arg(name);
  // A long name is cut in the middle to fit the label's 400-pixel width, so both ends of the title
  // stay visible.
  titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title, Qt::ElideMiddle, titleLabel_->width()));
}

void FormatProViewController::setProgress(int percent, const QString& step) {
  progressBar_->changeProgressValue(float(percent < 2 ? 2 : percent));
  // An empty step leaves the previous step text in place.
  if (!step.isEmpty()) stepLabel_->setText(step);
}
