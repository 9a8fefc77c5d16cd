/*
 * Lays out the removal confirmation. setRemoval writes the summary sentence and, when some groups
 * lose every copy, a list of at most kNamedGroups names. It then stacks the labels, moves the
 * buttons below them and resizes the dialog to fit. Continue closes the dialog and then calls the
 * delegate; Cancel only closes it.
 */
#include "MarkSureDeleteVC.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>
#include <algorithm>

namespace {
constexpr int kWidth = 460;
constexpr int kTextLeft = 88;
// 460 - 88 - 30 = 342 points of width for wrapped text.
constexpr int kTextWidth = kWidth - kTextLeft - 30;

// The height is at least one text line, also when heightForWidth gives -1 or 0.
int wrappedHeight(QLabel* label) { return std::max(label->heightForWidth(kTextWidth), label->fontMetrics().height()); }
}  // namespace

MarkSureDeleteVC::MarkSureDeleteVC(QWidget* parent) : DialogViewController(parent) {
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(QStringLiteral("ic_result_warn"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  PanelLook::label(this, QStringLiteral("Remove the selected files?"), PanelLook::dialogTitleFont(), PanelLook::white(),
                   QRect(kTextLeft, 28, kTextWidth, 22));
  text_ = PanelLook::wrappingLabel(this, QString(), CommUti::regularFont(13), PanelLook::dialogTextColor(),
                                   QRect(kTextLeft, 56, kTextWidth, 20));
  groups_ = PanelLook::wrappingLabel(this, QString(), PanelLook::dialogTextFont(), PanelLook::white(),
                                     QRect(kTextLeft, 80, kTextWidth, 20));
  cancelButton_ = PanelLook::secondaryButton(this, QStringLiteral("Cancel"), QRect(0, 0, 110, 32));
  continueButton_ = PanelLook::primaryButton(this, QStringLiteral("Continue"), QRect(0, 0, 110, 32));
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
  connect(continueButton_, &QAbstractButton::clicked, this, [this] { continueButtonAction(); });
  // Lays out an initial state, so the dialog has a size before a caller passes real counts.
  setRemoval(0, {}, true);
}

void MarkSureDeleteVC::setRemoval(int files, const QStringList& wholeGroups, bool partlyTicked) {
  // Only exactly 1 is singular; 0 reads "0 ticked files".
  const QString count = files == 1 ? QStringLiteral("1 ticked file") : QStringLiteral("%1 ticked files").arg(files);
  QString text = QStringLiteral("%1 will be removed.").arg(count);
  QString names;
  if (wholeGroups.isEmpty()) {
    text += QStringLiteral(" One copy of each file stays.");
  } else {
    text += wholeGroups.size() == 1 ? QStringLiteral(" No copy stays of this file:")
                                    : QStringLiteral(" No copy stays of these %1 files:").arg(wholeGroups.size());
    // With 8 whole groups, the first 6 names are shown, then "and 2 more".
    QStringList shown = wholeGroups.mid(0, kNamedGroups);
    if (wholeGroups.size() > kNamedGroups) shown << QStringLiteral("and %1 more").arg(wholeGroups.size() - kNamedGroups);
    names = shown.join(QLatin1Char('\n'));
    // The other ticked files keep a copy: said once, after the list.
    if (partlyTicked) names += QStringLiteral("\n\nOne copy of each other file stays.");
  }
  text_->setText(text);
  groups_->setText(names);
  groups_->setVisible(!names.isEmpty());
  // The text starts at y 56, and each shown label is followed by a 6-point gap.
  int y = 56;
  text_->setGeometry(kTextLeft, y, kTextWidth, wrappedHeight(text_));
  y += text_->height() + 6;
  if (!names.isEmpty()) {
    groups_->setGeometry(kTextLeft, y, kTextWidth, wrappedHeight(groups_));
    y += groups_->height() + 6;
  }
  // The buttons sit 18 points below the text but never above y 140. A 20-point text gives y = 82,
  // so the buttons sit at 140 and the dialog is 140 + 32 + 28 = 200 tall.
  const int buttonsTop = std::max(y + 18, 140);
  // Cancel goes at x 196 and Continue at 320. Each is 110 wide, leaving 14 points between them and
  // 30 at the right edge.
  cancelButton_->move(kWidth - 264, buttonsTop);
  continueButton_->move(kWidth - 140, buttonsTop);
  resize(kWidth, buttonsTop + 32 + 28);
}

QString MarkSureDeleteVC::text() const {
  // Joins both labels with a newline, so the whole message reads as one string.
  return groups_->text().isEmpty() ? text_->text() : text_->text() + QLatin1Char('\n') + groups_->text();
}

void MarkSureDeleteVC::cancelButtonAction() { closeWindow(); }

void MarkSureDeleteVC::continueButtonAction() {
  // A Continue after the dialog has closed does nothing, so the delegate is told at most once.
  if (isDialogClosed()) return;
  closeWindow();
  if (delegate_) delegate_->deleteFileButtonAction();
}
