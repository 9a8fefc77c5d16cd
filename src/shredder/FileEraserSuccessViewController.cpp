/*
 * Shows the erase-complete dialog with an optional wrapping note; setNote grows the dialog and
 * moves the OK button down to make room for the note.
 */
#include "FileEraserSuccessViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

FileEraserSuccessViewController::FileEraserSuccessViewController(QWidget* parent) : DialogViewController(parent) {
  resize(400, 180);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_ok"), QStringLiteral("Erasure complete"),
                          QStringLiteral("The selected items have been erased and cannot be recovered."), 290, 40);
  note_ = PanelLook::wrappingLabel(this, QString(), CommUti::lightFont(12), getColor(255, 196, 0, 1),
                                   QRect(88, 96, 290, 36));
  note_->hide();
  sussViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(260, 122, 110, 32));
  connect(sussViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

void FileEraserSuccessViewController::setNote(const QString& text) {
  note_->setText(text);
  note_->setVisible(!text.isEmpty());
  // The note takes at least 36 px, or more if its text wraps: a 50 px note gives extra = 58, a 400
  // × 238 dialog and the button at y 180. Empty text restores the height of 180 and the button at
  // y 122.
  const int height = text.isEmpty() ? 0 : qMax(36, note_->heightForWidth(note_->width()));
  note_->resize(note_->width(), height);
  const int extra = text.isEmpty() ? 0 : height + 8;
  resize(400, 180 + extra);
  sussViewOkBut_->move(260, 122 + extra);
}
