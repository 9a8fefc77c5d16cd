#pragma once
#include "BrowerObj.h"
#include "ListLook.h"

// The check-box cell of both lists: the row's tick image, 16 × 16, centred. It carries the object
// of the row it last drew.
class BrowerButtonCell : public PlainItemDelegate {
  Q_OBJECT
 public:
  BrowerButtonCell(int imageRole, QObject* parent = nullptr) : PlainItemDelegate(parent), role_(imageRole) {}
  BrowerObjPtr broObj() const { return broObj_; }
  void setBroObj(const BrowerObjPtr& o) { broObj_ = o; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int role_;
  mutable BrowerObjPtr broObj_;
};
