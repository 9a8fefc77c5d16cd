/*
 * Paints the tick image named by the row's image role, 16 × 16, around the cell's centre, and
 * remembers the row's object whenever the model is a BrowserListModel.
 */
#include "BrowerButtonCell.h"

#include "BrowserListModel.h"
#include "Images.h"

#include <QPainter>

void BrowerButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (const auto* m = qobject_cast<const BrowserListModel*>(index.model())) broObj_ = m->object(index.row());
  const QString name = index.data(role_).toString();
  // A row without an image name draws nothing.
  if (name.isEmpty()) return;
  const QRect r(option.rect.center().x() - 7, option.rect.center().y() - 7, 16, 16);
  painter->drawPixmap(r, Images::pixmap(name, QSize(16, 16)));
}
