/*
 * A delegate that draws an optional 20-point image and then the item's display text, elided to the
 * space that is left.
 */
#include "LagImageATextCell.h"

#include <QPainter>
#include <cmath>

LagImageATextCell::LagImageATextCell(QObject* parent) : PlainItemDelegate(parent) {}

QRect LagImageATextCell::imageFrameForCellFrame(const QRect& frame) const {
  if (image_.isNull()) return {};
  const QSize s = image_.deviceIndependentSize().toSize();
  return QRect(frame.x(), frame.y() + static_cast<int>(std::ceil((frame.height() - s.height()) / 2.0)), s.width(),
               s.height());
}

void LagImageATextCell::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QRect rest = option.rect;
  p->save();
  if (!image_.isNull()) {
    const QRect& f = option.rect;
    // For a cell at y 0 and 30 high: 0 - 21 + ceil(50 / 2) = 4, so the image spans 4 to 24. Exact
    // centring would put it at 5, so it sits one point higher.
    const int y = f.y() - 21 + static_cast<int>(std::ceil((f.height() + 20) / 2.0));
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawPixmap(QRect(f.x(), y, 20, 20), image_);
    // The text starts after the 23-point image box.
    rest.setLeft(f.x() + 23);
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  p->setFont(option.font);
  p->setPen(option.palette.color(QPalette::Text));
  // The text is raised 2 points and elided to the full width that is left.
  p->drawText(rest.translated(0, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              option.fontMetrics.elidedText(text, Qt::ElideRight, rest.width()));
  p->restore();
}
