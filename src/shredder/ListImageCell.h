#pragma once
#include "ListLook.h"

// A list cell that draws one named image (the model's image role) centred, 16 × 16.
class ListImageCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  explicit ListImageCell(int imageRole, QObject* parent = nullptr) : PlainItemDelegate(parent), role_(imageRole) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int role_;
};
