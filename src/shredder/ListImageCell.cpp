/*
 * Draws only the named image; an empty name leaves the cell unpainted, and the base delegate's
 * painting is never called.
 */
#include "ListImageCell.h"

#include "Images.h"

#include <QPainter>

void ListImageCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QString name = index.data(role_).toString();
  if (name.isEmpty()) return;
  const QRect r(option.rect.center().x() - 7, option.rect.center().y() - 7, 16, 16);
  painter->drawPixmap(r, Images::pixmap(name, QSize(16, 16)));
}
