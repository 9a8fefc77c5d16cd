#pragma once
#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// Fills the inside edge of a path with a shadow, as if the shape were pressed into the surface.
namespace MCAdditions {
void fillWithInnerShadow(QPainter& painter, const QPainterPath& path, const QColor& color, qreal blur,
                         const QPointF& offset);
}
