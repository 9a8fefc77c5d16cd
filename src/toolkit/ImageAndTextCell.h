#pragma once
#include "ListLook.h"

#include <QColor>
#include <QPixmap>
#include <functional>

// The cell of the lists' name columns: an optional 24-point image in a 27-point box on the left, a
// title of its own in the light font at 12 cut to subWidth with an ellipsis, and the item's own
// text in what is left. Screens configure it for each row in the will-display callback, which
// runs just before a row's cell is drawn:
//   cell->setWillDisplayCell([this](ImageAndTextCell& c, const QModelIndex& i) {
//     c.setImage(iconOf(i)); c.setTitle(nameOf(i), 12, 300); c.setColor(Qt::white); });
class ImageAndTextCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  using WillDisplayCell = std::function<void(ImageAndTextCell&, const QModelIndex&)>;
  explicit ImageAndTextCell(QObject* parent = nullptr);

  void setWillDisplayCell(WillDisplayCell callback) { willDisplay_ = std::move(callback); }
  void setImage(const QPixmap& image) { image_ = image; }
  QPixmap image() const { return image_; }
  // The size argument is not used: titles are drawn at 12.
  void setTitle(const QString& title, float size, float width);
  QString title() const { return title_; }
  float subWidth() const { return subWidth_; }
  void setColor(const QColor& color) { color_ = color; }
  QColor color() const { return color_; }
  void setOnlyEdit(bool onlyEdit) { isOnlyEdit_ = onlyEdit; }
  bool isOnlyEdit() const { return isOnlyEdit_; }
  // The image's own size at x + 3, vertically centred; empty without an image.
  QRect imageFrameForCellFrame(const QRect& frame) const;
  // How many characters the bold part of an edit-style title covers (0 for none).
  static int boldPrefixLength(const QString& title);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  WillDisplayCell willDisplay_;
  QPixmap image_;
  QString title_;
  QColor color_ = Qt::white;
  float subWidth_ = 0;
  bool isOnlyEdit_ = false;
};
