/*
 * Paints a list row with an optional 32-point icon, a 14-point title and a 12-point subtitle below
 * it. Before each row is painted, the display callback sets the texts and icon for that row. Each
 * element is placed at fixed offsets from the row frame, and each text is cut with an ellipsis to
 * fit its width.
 */
#include "ImageTextCell.h"

#include "Color.h"
#include "CommUti.h"

#include <QPainter>

ImageTextCell::ImageTextCell(QObject* parent) : PlainItemDelegate(parent) {}

QRect ImageTextCell::primaryRect(const QRect& f, bool hasSecondary) {
  // The text starts a frame height minus 2 from the left: for a 50-point row it starts at x + 48,
  // to the right of the icon at x + 5 to x + 37. The title sits 5 points down when a subtitle
  // follows, otherwise 14.
  return QRect(f.x() + f.height() - 2, f.y() + (hasSecondary ? 5 : 14), 260, 20);
}

QRect ImageTextCell::secondaryRect(const QRect& f) {
  // For a 50-point row this is y + 22, below the title at y + 5 to y + 25 minus a small overlap.
  return QRect(f.x() + f.height() - 2, f.y() + f.height() / 2 - 3, 200, 20);
}

QRect ImageTextCell::iconRect(const QRect& f) { return QRect(f.x() + 5, f.y() + 9, 32, 32); }

void ImageTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* self = const_cast<ImageTextCell*>(this);
  // The callback gets a mutable cell so it can set the texts and icon for this index before they
  // are read.
  if (willDisplay_) willDisplay_(*self, index);
  const QRect f = option.rect;
  painter->save();
  // Clipping keeps long text and the icon inside this row.
  painter->setClipRect(f);
  const bool hasSecondary = !secondaryText_.isEmpty();
  if (!primaryText_.isEmpty()) {
    const QFont font = CommUti::regularFont(14);
    const QRect r = primaryRect(f, hasSecondary);
    painter->setFont(font);
    painter->setPen(getColor(249, 249, 250, 1));
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(primaryText_, Qt::ElideRight, r.width()));
  }
  if (hasSecondary) {
    const QFont font = CommUti::lightFont(12);
    const QRect r = secondaryRect(f);
    painter->setFont(font);
    painter->setPen(getColor(114, 118, 135, 1));
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(secondaryText_, Qt::ElideRight, r.width()));
  }
  if (!iconImage_.isNull()) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(1);
    painter->drawPixmap(iconRect(f), iconImage_);
  }
  painter->restore();
}
