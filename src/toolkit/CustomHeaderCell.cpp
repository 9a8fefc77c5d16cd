/*
 * Paints every section of a horizontal header itself: a dark fill, the model's display title
 * elided to fit, and, when the priority is 0, a small white triangle at the right end pointing by
 * ascending_. save and restore leave the painter as the base class passed it in.
 */
#include "CustomHeaderCell.h"

#include "Color.h"
#include "CommUti.h"

#include <QPainter>
#include <QPainterPath>

CustomHeaderCell::CustomHeaderCell(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CustomHeaderCell::setSortAscending(bool ascending, qint64 priority) {
  ascending_ = ascending;
  priority_ = priority;
}

void CustomHeaderCell::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
  p->save();
  p->fillRect(rect, getColor(29, 29, 42, 1));
  const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
  p->setFont(CommUti::lightFont(12));
  p->setPen(getColor(255, 255, 255, 0.5f));
  // The title starts 8 below the section top and loses 8 at the right only while the triangle is
  // shown.
  const QRect textRect(rect.x(), rect.y() + 8, rect.width() - (priority_ == 0 ? 8 : 0), rect.height());
  p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
              p->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
  if (priority_ == 0) {
    // The triangle is 8 wide and starts 12 from the section's right edge.
    const qreal x0 = rect.x() + rect.width() - 12, y = rect.y(), h = rect.height();
    QPainterPath tri;
    // Ascending points up, between 17 and 10 above the bottom; descending points down, between 10
    // and 17 below the top.
    if (ascending_) {
      tri.moveTo(x0, y + h - 10);
      tri.lineTo(x0 + 4, y + h - 17);
      tri.lineTo(x0 + 8, y + h - 10);
    } else {
      tri.moveTo(x0, y + 10);
      tri.lineTo(x0 + 4, y + 17);
      tri.lineTo(x0 + 8, y + 10);
    }
    tri.closeSubpath();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(tri, Qt::white);
  }
  p->restore();
}
