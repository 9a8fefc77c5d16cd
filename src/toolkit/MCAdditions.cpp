#include "MCAdditions.h"

#include <QPainter>
#include <cmath>

namespace MCAdditions {
void fillWithInnerShadow(QPainter& painter, const QPainterPath& path, const QColor& color, qreal blur,
                         const QPointF& offset) {
  painter.save();
  painter.setClipPath(path, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // The blur is drawn as strokes of the offset outline that fade towards the inside.
  const int steps = std::max(1, static_cast<int>(std::ceil(blur)));
  const QPainterPath shifted = path.translated(offset);
  for (int i = steps; i >= 1; --i) {
    QColor c = color;
    c.setAlphaF(color.alphaF() / (steps + 1));
    painter.setPen(QPen(c, 2.0 * i));
    painter.drawPath(shifted);
  }
  painter.restore();
}
}  // namespace MCAdditions
