/*
 * Shows the result of a history export in a fixed-size dialog: a title, a wrapping line for the
 * path or the reason, and an OK button that closes the window. The constructor shows the success
 * title; setExportResult then sets both labels for the actual outcome.
 */
#include "ExportViewController.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

ExportViewController::ExportViewController(QWidget* parent) : DialogViewController(parent) {
  resize(400, 190);
  titleLabel_ = PanelLook::label(this, QStringLiteral("The history has been exported."), PanelLook::dialogTitleFont(),
                                 PanelLook::white(), QRect(30, 30, 340, 22));
  pathLabel_ = PanelLook::wrappingLabel(this, QString(), PanelLook::dialogTextFont(), PanelLook::dialogTextColor(),
                                        QRect(30, 62, 340, 54));
  closeButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(260, 134, 110, 32));
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

// On success only the path is shown; on failure the path is followed by the reason when one is
// given, and otherwise by a general sentence.
void ExportViewController::setExportResult(bool ok, const QString& path, const QString& reason) {
  titleLabel_->setText(ok ? QStringLiteral("The history has been exported.")
                          : QStringLiteral("The history could not be exported."));
  if (ok)
    pathLabel_->setText(path);
  else if (reason.isEmpty())
    pathLabel_->setText(QStringLiteral("Nothing could be written to %1.").arg(path));
  else
    pathLabel_->setText(QStringLiteral("Nothing was written to %1: %2.").arg(path, reason));
}
