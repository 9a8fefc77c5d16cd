#pragma once
#include "ListLook.h"

#include <QPixmap>

// An image-and-title cell: a 24-point image 3 points from the left in a 27-point strip, the title
// beside it, centred vertically. Kept for lists laid out with it; the uninstaller's own list uses
// ImageTextCell.
class UninstallCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kImageStrip = 27;
  explicit UninstallCell(QObject* parent = nullptr);
  void setImage(const QPixmap& image) { image_ = image; }
  QPixmap image() const { return image_; }
  static QRect imageRect(const QRect& frame);
  // The normal title rect moved right past the image strip and by 8 more.
  static QRect titleRect(const QRect& frame);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPixmap image_;
};
