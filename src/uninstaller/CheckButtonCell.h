#pragma once
#include "ListLook.h"

#include <QPixmap>
#include <functional>

// Told when the tick box of a row was clicked. Optional.
class CheckButtonCellDelegate {
 public:
  virtual ~CheckButtonCellDelegate() = default;
  virtual void clickButtonAction(const QModelIndex& index) { (void)index; }
};

// The tick column of the uninstaller: a 16-point image 23 points from the list's left edge,
// centred in the row; a click inside the 20-point box around it goes to the delegate. Each click
// reaches the delegate once (on release), so a click never toggles twice.
class CheckButtonCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  using WillDisplayCell = std::function<void(CheckButtonCell&, const QModelIndex&)>;
  explicit CheckButtonCell(QObject* parent = nullptr);

  void setWillDisplayCell(WillDisplayCell callback) { willDisplay_ = std::move(callback); }
  void setImage(const QPixmap& image) { image_ = image; }
  QPixmap image() const { return image_; }
  void setDelegate(CheckButtonCellDelegate* d) { delegate_ = d; }

  // In the list's coordinates, for a row frame.
  static QRect imageRect(const QRect& frame);
  static QRect hitRect(const QRect& frame);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  WillDisplayCell willDisplay_;
  QPixmap image_;
  CheckButtonCellDelegate* delegate_ = nullptr;
};
