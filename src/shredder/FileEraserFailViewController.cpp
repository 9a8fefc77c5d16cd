/*
 * Builds the failure notice: a header, a cancel line that stays hidden until the owner shows it, a
 * reasons label of zero height, and "OK". setReasons grows the reasons label, then grows the
 * dialog and moves "OK" down by the same height.
 */
#include "FileEraserFailViewController.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

FileEraserFailViewController::FileEraserFailViewController(QWidget* parent) : DialogViewController(parent) {
  resize(400, 200);
  PanelLook::dialogHeader(this, QStringLiteral("ic_result_fail"), QStringLiteral("Erasure failed"),
                          QStringLiteral("Some items could not be erased. The history shows which ones."), 290, 36);
  failNode_ = PanelLook::wrappingLabel(this, QStringLiteral("The erasure was cancelled: items not reached are "
                                                            "still on disk."),
                                       CommUti::lightFont(12), getColor(255, 196, 0, 1), QRect(88, 96, 290, 36));
  failNode_->hide();
  reasons_ = PanelLook::wrappingLabel(this, QString(), CommUti::lightFont(12), getColor(255, 196, 0, 1),
                                      QRect(88, 136, 290, 0));
  reasons_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  reasons_->hide();
  failViewOkBut_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(260, 144, 110, 32));
  connect(failViewOkBut_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}

void FileEraserFailViewController::setReasons(const QStringList& lines) {
  reasons_->setText(lines.join(QLatin1Char('\n')));
  reasons_->setVisible(!lines.isEmpty());
  // The label's height at width 290 plus 8 of spacing. For a height of 40 that gives 48, so the
  // dialog becomes 248 high and "OK" moves to y 192. An empty list restores 200 and 144.
  const int height = lines.isEmpty() ? 0 : reasons_->heightForWidth(290) + 8;
  reasons_->resize(290, height);
  resize(400, 200 + height);
  failViewOkBut_->move(260, 144 + height);
}
