/*
 * A table delegate that paints one shared tick image per row and turns a left-button release
 * inside a small box around it into a delegate call. Before each row is drawn, the display
 * callback may set the image for that row, so the image drawn is whatever the callback last set.
 */
#include "CheckButtonCell.h"

#include <QMouseEvent>
#include <QPainter>

CheckButtonCell::CheckButtonCell(QObject* parent) : PlainItemDelegate(parent) {}

// Always 23 points from the list's left edge, not the frame's, and centred in the row: for a frame
// at y 100 and height 50, the image lies at (23, 117), 16 by 16.
QRect CheckButtonCell::imageRect(const QRect& f) { return QRect(23, f.y() + (f.height() - 16) / 2, 16, 16); }

// Two points larger than the image on each side; for the same frame this gives (21, 115), 20 by
// 20.
QRect CheckButtonCell::hitRect(const QRect& f) { return QRect(21, f.y() + (f.height() - 20) / 2, 20, 20); }

void CheckButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* self = const_cast<CheckButtonCell*>(this);
  // The callback runs before the null check, so it can set or clear the image for this row.
  if (willDisplay_) willDisplay_(*self, index);
  if (image_.isNull()) return;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setOpacity(1);
  painter->drawPixmap(imageRect(option.rect), image_);
  painter->restore();
}

bool CheckButtonCell::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  // Only the release is handled, so a press and release count as one click.
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  if (me->button() != Qt::LeftButton || !hitRect(option.rect).contains(me->position().toPoint())) return false;
  if (delegate_) delegate_->clickButtonAction(index);
  // Returning true consumes the release so the view does not act on it as well.
  return true;
}
