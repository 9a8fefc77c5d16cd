#pragma once
#include "ListLook.h"

#include <QPixmap>
#include <functional>

// The uninstaller's name cell: a 32-point icon, the name in the regular font at 14 and under it
// the identifier in the light font at 12, both cut at the end with an ellipsis. Without a second
// line the name sits in the middle of the row. The screen sets the values for each row in the
// will-display callback, just before the row's cell is drawn.
class ImageTextCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  using WillDisplayCell = std::function<void(ImageTextCell&, const QModelIndex&)>;
  explicit ImageTextCell(QObject* parent = nullptr);

  void setWillDisplayCell(WillDisplayCell callback) { willDisplay_ = std::move(callback); }
  void setIconImage(const QPixmap& image) { iconImage_ = image; }
  QPixmap iconImage() const { return iconImage_; }
  // The texts themselves, not key paths.
  void setPrimaryTextKeyPath(const QString& text) { primaryText_ = text; }
  void setSecondaryTextKeyPath(const QString& text) { secondaryText_ = text; }
  void setIconKeyPath(const QString& path) { iconKeyPath_ = path; }
  QString primaryTextKeyPath() const { return primaryText_; }
  QString secondaryTextKeyPath() const { return secondaryText_; }

  // Where the parts go in a cell frame.
  static QRect primaryRect(const QRect& frame, bool hasSecondary);
  static QRect secondaryRect(const QRect& frame);
  static QRect iconRect(const QRect& frame);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  WillDisplayCell willDisplay_;
  QPixmap iconImage_;
  QString iconKeyPath_;
  QString primaryText_;
  QString secondaryText_;
};
