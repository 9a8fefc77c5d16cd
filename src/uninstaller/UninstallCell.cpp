/*
 * Paints a list row as a fixed image strip with an elided title beside it. paint and sizeHint both
 * read the pixmap given through setImage. The static rect helpers place both parts from the cell's
 * frame.
 */
#include "UninstallCell.h"

#include <QPainter>

UninstallCell::UninstallCell(QObject* parent) : PlainItemDelegate(parent) {}

// Centres the 24-point image vertically; in a frame 40 high at y 0 it lands at y 8, x 3.
QRect UninstallCell::imageRect(const QRect& f) { return QRect(f.x() + 3, f.y() + (f.height() - 24) / 2, 24, 24); }

QRect UninstallCell::titleRect(const QRect& f) { return f.adjusted(kImageStrip + 8, 0, 0, 0); }

void UninstallCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect f = option.rect;
  painter->save();
  // Only the image strip gets the row's background brush; the title area is not filled here.
  if (option.backgroundBrush.style() != Qt::NoBrush)
    painter->fillRect(QRect(f.x(), f.y(), kImageStrip, f.height()), option.backgroundBrush);
  if (!image_.isNull()) painter->drawPixmap(imageRect(f), image_);
  const QString title = index.data(Qt::DisplayRole).toString();
  painter->setFont(option.font);
  painter->setPen(option.palette.color(QPalette::Text));
  const QRect r = titleRect(f);
  // One line, elided on the right to the title rect's width, so a long name never runs past the
  // cell.
  painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    option.fontMetrics.elidedText(title, Qt::ElideRight, r.width()));
  painter->restore();
}

QSize UninstallCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = PlainItemDelegate::sizeHint(option, index);
  // Widens the base hint by the image's width plus 3, or by 3 alone when no image is set.
  s.rwidth() += (image_.isNull() ? 0 : image_.width()) + 3;
  return s;
}
