/*
 * Draws a name-column cell. paint first runs the will-display callback so the screen can set the
 * image, title and colour for that row. It then draws either an edit-style title (a bold prefix,
 * then light text) and stops, or a light title, the 24-point image and the model's display text to
 * the right of the image. The fields keep the last row's values between paints, so the callback
 * must set everything a row needs. sizeHint widens the base hint by 3 plus the image's width.
 */
#include "ImageAndTextCell.h"

#include "CommUti.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

ImageAndTextCell::ImageAndTextCell(QObject* parent) : PlainItemDelegate(parent) {}

void ImageAndTextCell::setTitle(const QString& title, float /*size*/, float width) {
  title_ = title;
  subWidth_ = width;
}

QRect ImageAndTextCell::imageFrameForCellFrame(const QRect& frame) const {
  if (image_.isNull()) return {};
  const QSize s = image_.deviceIndependentSize().toSize();
  return QRect(frame.x() + 3, frame.y() + static_cast<int>(std::ceil((frame.height() - s.height()) / 2.0)),
               s.width(), s.height());
}

// "abc/d" has its slash at index 3 and gives 2 bold characters, "ab"; a slash at index 0 or 1, or
// no slash, gives 0.
int ImageAndTextCell::boldPrefixLength(const QString& title) {
  const qsizetype slash = title.indexOf(QLatin1Char('/'));
  return slash > 1 ? static_cast<int>(slash - 1) : 0;
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = PlainItemDelegate::sizeHint(option, index);
  s.rwidth() += 3 + (image_.isNull() ? 0 : image_.deviceIndependentSize().toSize().width());
  return s;
}

void ImageAndTextCell::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // paint is const, but the callback has to change this delegate's image, title and colour before
  // the lines below read them.
  if (willDisplay_) willDisplay_(const_cast<ImageAndTextCell&>(*this), index);
  const QRect f = option.rect;
  // With an image the title starts 36 points in; without one it starts at the cell's left edge.
  const int tx = f.x() + (image_.isNull() ? 0 : 36);
  // The title never runs past its own cell into the next column, whatever width it was given.
  const int titleWidth = std::max(0, std::min(static_cast<int>(subWidth_), f.right() + 1 - tx - 4));
  p->save();
  if (!title_.isEmpty()) {
    const QFont light = CommUti::lightFont(12);
    if (isOnlyEdit_) {
      // The part before the folder separator in bold, the rest light, cut at the end.
      const QRect r(tx, f.y() + 10, titleWidth, 17);
      const int bold = boldPrefixLength(title_);
      // The whole title is elided with the light font's metrics, and both parts are cut from that
      // elided string, so the ellipsis normally falls in the light part.
      const QString shown = QFontMetrics(light).elidedText(title_, Qt::ElideRight, r.width());
      p->setPen(color_);
      p->setFont(CommUti::boldFont(12));
      const QString head = shown.left(bold);
      p->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, head);
      const int headWidth = QFontMetrics(CommUti::boldFont(12)).horizontalAdvance(head);
      p->setFont(light);
      // The light remainder starts where the bold prefix's drawn width ends.
      p->drawText(r.adjusted(headWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  shown.mid(bold));
      // An edit-style cell draws neither the image nor the item's own text.
      p->restore();
      return;
    }
    const QRect r(tx, f.y() + 12, titleWidth, 17);
    p->setPen(color_);
    p->setFont(light);
    p->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                QFontMetrics(light).elidedText(title_, Qt::ElideRight, r.width()));
  }
  QRect rest = f;
  if (!image_.isNull()) {
    // For a cell at y 0 and 40 high: 0 - 24 + ceil(64 / 2) = 8, so the 24-point image has 8 points
    // above it and 8 below.
    const int y = f.y() - 24 + static_cast<int>(std::ceil((f.height() + 24) / 2.0));
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawPixmap(QRect(f.x() + 3, y, 24, 24), image_);
    // The item's own text starts after the image's 27-point box.
    rest.setLeft(f.x() + 27);
  }
  // The item's own text in what is left.
  const QString own = index.data(Qt::DisplayRole).toString();
  if (!own.isEmpty()) {
    p->setFont(option.font);
    p->setPen(option.palette.color(QPalette::Text));
    const QRect textRect = rest.adjusted(2, 0, -2, 0);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                option.fontMetrics.elidedText(own, Qt::ElideRight, textRect.width()));
  }
  p->restore();
}
