#pragma once
#include "ListLook.h"

#include <QPixmap>
#include <QSize>

// The cleaner's text cell: an image of iconSize in a slice at the left edge, moved 9 points right
// and centred vertically, and a title in the light font at 14, cut at the tail, white, or grey and
// right-aligned when small. The title starts 48 points in beside a large image, and 10 points
// after the image slice otherwise; 10 points down in a 40-point row, 13 in others.
class BrowerImageAndTextCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  BrowerImageAndTextCell(int titleRole, int imageRole, QObject* parent = nullptr);
  void setImage(const QPixmap& image) { image_ = image; }
  void setTitle(const QString& title, float width, bool isSize, bool isSmal);
  void setIconSize(const QSize& size) { iconSize_ = size; }
  QSize iconSize() const { return iconSize_; }
  float subWidth() const { return subWidth_; }
  bool isSmal() const { return isSmal_; }
  // Where the image goes within a cell's frame.
  QRect imageFrameForCellFrame(const QRect& frame) const;
  QRect titleFrameForCellFrame(const QRect& frame) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int titleRole_;
  int imageRole_;
  QPixmap image_;
  QString title_;
  QSize iconSize_;
  float subWidth_ = 0;
  bool isSize_ = false;
  bool isSmal_ = false;
};
