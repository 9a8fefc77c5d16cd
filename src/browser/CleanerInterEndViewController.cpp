/*
 * Builds the end-of-clean dialog from three lists of lines. Items not cleaned come first, then
 * items held in use, and at most six lines are shown. The title, icon and text are chosen by which
 * lists are empty. Each label placed under the text adds its height to listHeight, and listHeight
 * then sets the window's height and the OK button's position.
 */
#include "CleanerInterEndViewController.h"

#include "CommUti.h"
#include "Images.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

CleanerInterEndViewController::CleanerInterEndViewController(const QStringList& inUse, const QStringList& notCleaned,
                                                             const QStringList& profiles, QWidget* parent)
    : DialogViewController(parent) {
  QStringList failed = notCleaned;
  // When nothing else failed, every failure is in use and the text already says so, so the names
  // stay bare; otherwise each in-use name is marked " (in use)".
  for (const QString& name : inUse) failed << (notCleaned.isEmpty() ? name : name + QStringLiteral(" (in use)"));
  const bool ok = failed.isEmpty();
  QStringList lines = failed;
  if (lines.size() > 6) {
    lines = lines.mid(0, 6);
    // The sixth line gives way to a count of what is not shown: with 7 failures, five names stay
    // and the last line reads "… and 2 more".
    lines.last() = QStringLiteral("… and %1 more").arg(failed.size() - 5);
  }
  // 18 pixels per line plus 8 of margin, e.g. 3 lines give 62; no list takes no room.
  int listHeight = lines.isEmpty() ? 0 : int(lines.size()) * 18 + 8;
  auto* image = new QLabel(this);
  image->setPixmap(Images::pixmap(ok ? QStringLiteral("ic_result_ok") : QStringLiteral("ic_result_fail"), QSize(40, 40)));
  image->setGeometry(30, 30, 40, 40);
  titleLabel_ = PanelLook::label(this, ok ? QStringLiteral("Cleaning complete") : QStringLiteral("Some items were not cleaned"),
                                 PanelLook::dialogTitleFont(), PanelLook::white(), QRect(88, 28, 300, 22));
  // "In use" only where a running program holds the data: closing the browser helps there and
  // nowhere else.
  QString text = ok && profiles.isEmpty() ? QStringLiteral("The selected browser data has been removed.")
                 : ok                    ? QStringLiteral("The selected data has been removed from the profile each browser uses:")
                 : notCleaned.isEmpty() ? QStringLiteral("They are in use. Close the browser and try again:")
                 : inUse.isEmpty()      ? QStringLiteral("These items could not be cleaned:")
                                        : QStringLiteral("These items could not be cleaned; close the browser for those in use:");
  textLabel_ = PanelLook::wrappingLabel(this, text, PanelLook::dialogTextFont(), PanelLook::dialogTextColor(), QRect(88, 56, 300, 40));
  if (!lines.isEmpty()) {
    listLabel_ = PanelLook::wrappingLabel(this, lines.join('\n'), CommUti::lightFont(12), PanelLook::white(),
                                          QRect(88, 100, 300, listHeight));
    // Long lines (a reason after a name) wrap: the list takes the height they need.
    listHeight = qMax(listHeight, listLabel_->heightForWidth(300) + 8);
    listLabel_->resize(300, listHeight);
  }
  // Data left in another profile is never said to be removed: which profile was cleaned is said
  // apart from the failures.
  if (!profiles.isEmpty()) {
    // The profile note starts below the list, or at 100 when there is no list.
    const int top = 100 + listHeight;
    profileLabel_ = PanelLook::wrappingLabel(this, profiles.join('\n'), CommUti::lightFont(12),
                                             PanelLook::dialogTextColor(), QRect(88, top, 300, 26));
    // The larger of 18 per profile line plus 8 and the wrapped text's height plus 8, so wrapped
    // lines are not cut.
    const int height = qMax(int(profiles.size()) * 18 + 8, profileLabel_->heightForWidth(300) + 8);
    profileLabel_->resize(300, height);
    listHeight += height;
  }
  // 180 is the height of the dialog with no list; the OK button's top, 122 plus the list, stays 58
  // above its bottom edge.
  resize(420, 180 + listHeight);
  closeButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(280, 122 + listHeight, 110, 32));
  connect(closeButton_, &QAbstractButton::clicked, this, [this] { closeWindow(); });
}
