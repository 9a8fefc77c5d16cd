/*
 * Paints the history's text cells and shows a cell's full text in a tool tip when it has been cut.
 * drawTitle and isElided share textRect and the same light font at 12, so the tool tip appears
 * exactly when the painted text was elided.
 */
#include "HistoryTextFieldCell.h"

#include "Color.h"
#include "CommUti.h"
#include "JXCustomOutlineView.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Eight points are kept on the left and four on the right, with the width never below zero; a cell
// 100 wide gives x + 8 and a width of 88.
QRect textRect(const QRect& cell) { return QRect(cell.x() + 8, cell.y(), qMax(0, cell.width() - 12), cell.height()); }
}  // namespace

bool HistoryTextFieldCell::isCaption(const QString& title) {
  return title == QLatin1String("Items") || title == QLatin1String("Erasure Standard") ||
         title == QLatin1String("Result");
}

void HistoryTextFieldCell::drawTitle(QPainter* painter, const QRect& cell, const QString& title) {
  if (title.isEmpty()) return;
  // Saving and restoring the painter keeps this font and pen from leaking into the cells drawn
  // next.
  painter->save();
  const QFont font = CommUti::lightFont(12);
  painter->setFont(font);
  painter->setPen(isCaption(title) ? getColor(114, 118, 135, 1) : getColor(255, 255, 255, 1));
  const QRect r = textRect(cell);
  painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(title, Qt::ElideRight, r.width()));
  painter->restore();
}

bool HistoryTextFieldCell::isElided(const QRect& cell, const QString& title) {
  return QFontMetrics(CommUti::lightFont(12)).horizontalAdvance(title) > textRect(cell).width();
}

bool HistoryTextFieldCell::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
  // Help events other than tool tips go to the base class.
  if (event->type() != QEvent::ToolTip) return PlainItemDelegate::helpEvent(event, view, option, index);
  const QString title = index.data(Qt::DisplayRole).toString();
  if (!title.isEmpty() && isElided(option.rect, title)) {
    QToolTip::showText(event->globalPos(), title, view);
  } else {
    QToolTip::hideText();
  }
  // The tool-tip event is consumed even when the tip is hidden.
  return true;
}

void HistoryTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  drawTitle(painter, option.rect, index.data(Qt::DisplayRole).toString());
}

QSize HistoryTextFieldCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // The height comes from the outline view's row height; 100 is only a nominal width.
  return QSize(100, JXCustomOutlineView::kRowHeight);
}
