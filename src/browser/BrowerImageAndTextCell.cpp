/*
 * Paints a row's image and title, both read from the model through the roles given at
 * construction. The layout comes from setIconSize and setTitle: imageFrameForCellFrame places the
 * image, and titleFrameForCellFrame places the title with the width given to setTitle. The image
 * and title stored by setImage and setTitle do not reach paint.
 */
#include "BrowerImageAndTextCell.h"

#include "Color.h"
#include "CommUti.h"

#include <QFontMetrics>
#include <QPainter>

BrowerImageAndTextCell::BrowerImageAndTextCell(int titleRole, int imageRole, QObject* parent)
    : PlainItemDelegate(parent), titleRole_(titleRole), imageRole_(imageRole) {}

void BrowerImageAndTextCell::setTitle(const QString& title, float width, bool isSize, bool isSmal) {
  title_ = title;
  subWidth_ = width;
  isSize_ = isSize;
  isSmal_ = isSmal;
}

QRect BrowerImageAndTextCell::imageFrameForCellFrame(const QRect& frame) const {
  if (iconSize_.isEmpty()) return {};
  return QRect(frame.x() + 9, frame.y() + (frame.height() - iconSize_.height()) / 2, iconSize_.width(),
               iconSize_.height());
}

QRect BrowerImageAndTextCell::titleFrameForCellFrame(const QRect& frame) const {
  const bool small = iconSize_.width() < 25;
  // An image narrower than 25 puts the title after it: a 16-wide image gives x + 9 + 16 + 3 + 10 =
  // x + 38, and no image gives x + 10. Wider images give a fixed x + 48.
  const int x = small ? frame.x() + (iconSize_.isEmpty() ? 0 : 9 + iconSize_.width() + 3) + 10 : frame.x() + 48;
  // A 40-point row puts the title 10 down, any other height 13 down.
  const int y = frame.y() + (frame.height() == 40 ? 10 : 13);
  return QRect(x, y, int(subWidth_), 18);
}

void BrowerImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const QString title = index.data(titleRole_).toString();
  const QPixmap image = index.data(imageRole_).value<QPixmap>();
  painter->save();
  if (!image.isNull()) painter->drawPixmap(imageFrameForCellFrame(option.rect), image);
  const QFont font = CommUti::lightFont(14);
  painter->setFont(font);
  painter->setPen(isSmal_ ? getColor(114, 118, 135, 1) : getColor(255, 255, 255, 1));
  QRect r = titleFrameForCellFrame(option.rect);
  // Small titles keep their right edge inside the cell whatever the cell's width.
  if (isSmal_) r.moveRight(qMin(r.right(), option.rect.right() - 12));
  const QString shown = QFontMetrics(font).elidedText(title, Qt::ElideRight, r.width());
  painter->drawText(r, Qt::TextSingleLine | Qt::AlignVCenter | (isSmal_ ? Qt::AlignRight : Qt::AlignLeft), shown);
  painter->restore();
}

QSize BrowerImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = PlainItemDelegate::sizeHint(option, index);
  // Adds the image's width plus 3 to the base hint, or 3 alone when no size is set.
  s.rwidth() += iconSize_.isEmpty() ? 3 : iconSize_.width() + 3;
  return s;
}
