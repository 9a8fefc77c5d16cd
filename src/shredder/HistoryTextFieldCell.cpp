#include "HistoryTextFieldCell.h"

#include "Color.h"
#include "CommUti.h"
#include "JXCustomOutlineView.h"

#include <QPainter>

bool HistoryTextFieldCell::isCaption(const QString& title) {
  return title == QLatin1String("Items") || title == QLatin1String("Erasure Standard") ||
         title == QLatin1String("Result");
}

void HistoryTextFieldCell::drawTitle(QPainter* painter, const QRect& cell, const QString& title) {
  if (title.isEmpty()) return;
  painter->save();
  const QFont font = CommUti::lightFont(12);
  painter->setFont(font);
  painter->setPen(isCaption(title) ? getColor(114, 118, 135, 1) : getColor(255, 255, 255, 1));
  const QRect r(cell.x() + 8, cell.y(), qMax(0, cell.width() - 12), cell.height());
  painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(title, Qt::ElideRight, r.width()));
  painter->restore();
}

void HistoryTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  drawTitle(painter, option.rect, index.data(Qt::DisplayRole).toString());
}

QSize HistoryTextFieldCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return QSize(100, JXCustomOutlineView::kRowHeight);
}
