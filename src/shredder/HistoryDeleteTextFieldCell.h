#pragma once
#include "HistoryTextFieldCell.h"

#include <QPixmap>
#include <QRect>

// Told which run the user wants to export or delete (its time key). Optional.
class HistoryDeleteTextFieldCellDelegate {
 public:
  virtual ~HistoryDeleteTextFieldCellDelegate() = default;
  virtual void clickExportWithDate(const QString& key) { (void)key; }
  virtual void clickDeleteWithDate(const QString& key) { (void)key; }
};

// The history's result cell: a line's result text, or, on the chosen run's row, an export icon and
// a delete icon. A click on an icon reaches the delegate once; a second click within 0.2 s (a
// double click) is swallowed so that one gesture never opens two save dialogs.
class HistoryDeleteTextFieldCell : public HistoryTextFieldCell {
  Q_OBJECT
 public:
  // Whether a row shows its buttons: the view's model answers with this role.
  static constexpr int kShowButtonsRole = Qt::UserRole + 10;
  // The run key a row belongs to.
  static constexpr int kKeyRole = Qt::UserRole + 11;

  explicit HistoryDeleteTextFieldCell(QObject* parent = nullptr);
  void setDelegate(HistoryDeleteTextFieldCellDelegate* d) { delegate_ = d; }
  HistoryDeleteTextFieldCellDelegate* delegate() const { return delegate_; }

  // The icons' frames in a cell, and their clickable 30 × 30 areas.
  static QRect folderImageFrame(const QRect& cell);
  static QRect deleteImageFrame(const QRect& cell);
  static QRect exportArea(const QRect& cell);
  static QRect deleteArea(const QRect& cell);

  // A press at pos in a cell of a row with that key; true when it hit an icon of a row showing
  // its buttons (delivered or swallowed as a repeat).
  bool hitTest(const QModelIndex& index, const QRect& cell, const QPoint& pos);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  HistoryDeleteTextFieldCellDelegate* delegate_ = nullptr;
  QPixmap folderImage_;
  QPixmap deleteImage_;
  bool clickTaken_ = false;
};
