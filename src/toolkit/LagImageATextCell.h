#pragma once
#include "ListLook.h"

#include <QPixmap>

// A cell with a 20-point image in a 23-point box and the item's text vertically centred, two
// points higher than the middle.
class LagImageATextCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  explicit LagImageATextCell(QObject* parent = nullptr);
  void setImage(const QPixmap& image) { image_ = image; }
  QPixmap image() const { return image_; }
  QRect imageFrameForCellFrame(const QRect& frame) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPixmap image_;
};
