/*
 * Shows progress while removal runs. setRemoveProgress updates the bar and the current path and
 * closes the dialog at 100%. Cancel closes the dialog first and then tells the delegate.
 */
#include "DuplicationDetProgressViewController.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "ProgressView.h"
#include "TextImageButton.h"

#include <QLabel>

DuplicationDetProgressViewController::DuplicationDetProgressViewController(QWidget* parent)
    : DialogViewController(parent) {
  resize(560, 220);
  PanelLook::label(this, QStringLiteral("Removing duplicate files…"), CommUti::regularFont(16), PanelLook::white(),
                   QRect(40, 30, 480, 24));
  eraserPathLabel_ = PanelLook::label(this, QString(), CommUti::regularFont(13), PanelLook::dialogTextColor(), QRect(40, 110, 480, 18));
  addProView();
  cancelEraserButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(410, 168, 110, 32));
  connect(cancelEraserButton_, &QAbstractButton::clicked, this, [this] { cancelEraserButtonAction(); });
}

void DuplicationDetProgressViewController::addProView() {
  proView_ = new ProgressView(QRect(40, 144, 480, ProgressView::kHeight), this);
  // Starts at 2 so the bar is visibly non-empty; setRemoveProgress keeps that floor.
  proView_->changeProgressValue(2);
}

void DuplicationDetProgressViewController::setRemoveProgress(float percent, const QString& path) {
  proView_->changeProgressValue(std::max(2.0f, percent));
  // Cut at the left to the label's width so the file name stays visible; the full path is in the
  // tooltip.
  eraserPathLabel_->setText(eraserPathLabel_->fontMetrics().elidedText(path, Qt::ElideLeft, eraserPathLabel_->width()));
  eraserPathLabel_->setToolTip(path);
  // Closes itself on completion, which the cancel action's closed check depends on.
  if (percent >= 100) closeWindow();
}

void DuplicationDetProgressViewController::cancelEraserButtonAction() {
  // A dialog already closed, by completion or an earlier click, sends no cancel.
  if (isDialogClosed()) return;
  closeWindow();
  if (delegate_) delegate_->cancelDetDuplicationButtonAction();
}
