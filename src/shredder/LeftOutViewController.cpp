/*
 * Builds the fixed-text notice about left-out items and fits its height to the item lines;
 * reasonFor turns a file system type into the reason shown beside an item.
 */
#include "LeftOutViewController.h"

#include "CommUti.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QLabel>

namespace {
// Beyond this many items the list is cut and ends with a count line.
constexpr int kShownLines = 8;
}

LeftOutViewController::LeftOutViewController(QWidget* parent) : DialogViewController(parent) {
  resize(460, 250);
  PanelLook::label(this, QStringLiteral("Some items were not added"), CommUti::regularFont(16), PanelLook::white(),
                   QRect(30, 26, 400, 24));
  PanelLook::wrappingLabel(this,
                           QStringLiteral("These items cannot be erased here: overwriting them would not remove "
                                          "every copy of their data."),
                           CommUti::lightFont(13), PanelLook::grey(), QRect(30, 62, 400, 40));
  itemsLabel_ = PanelLook::wrappingLabel(this, QString(), CommUti::lightFont(12), PanelLook::grey(),
                                         QRect(30, 110, 400, 70));
  itemsLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  okButton_ = PanelLook::secondaryButton(this, QStringLiteral("OK"), QRect(320, 196, 110, 32));
  connect(okButton_, &QAbstractButton::clicked, this, [this] { closeDialog(); });
}

void LeftOutViewController::setItems(const QStringList& lines) {
  // With 11 lines, the first 8 are shown, then "and 3 more".
  QStringList shown = lines.mid(0, kShownLines);
  if (lines.size() > kShownLines) shown << QStringLiteral("and %1 more").arg(lines.size() - kShownLines);
  itemsLabel_->setText(shown.join(QLatin1Char('\n')));
  // The height is the label's wrapped height at width 400 plus 4 pixels, but never less than 40.
  const int height = qMax(40, itemsLabel_->heightForWidth(400) + 4);
  itemsLabel_->resize(400, height);
  // The dialog and the OK button move with the label: a height of 70 gives 250 and y 196, the
  // constructor's own layout.
  resize(460, 180 + height);
  okButton_->move(320, 126 + height);
}

QString LeftOutViewController::reasonFor(const QString& fsType) {
  // Memory-backed types name themselves in the reason.
  if (fsType == QLatin1String("tmpfs") || fsType == QLatin1String("ramfs"))
    return QStringLiteral("kept in memory (%1): copies in memory or swap are out of reach").arg(fsType);
  if (fsType == QLatin1String("overlay"))
    return QStringLiteral("on an overlay: its lower layer keeps the original");
  if (fsType == QLatin1String("squashfs"))
    return QStringLiteral("on a read-only squashfs image");
  return QStringLiteral("on a %1 file system, which holds no erasable data").arg(fsType);
}
