#pragma once
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <utility>

// The interface's artwork by name ("btn_pril_normal", "checkbox_yes", …). A name without artwork
// gives an empty image, never a failure.
class QPainter;

namespace Images {
bool exists(const QString& name);
QIcon icon(const QString& name);
// The artwork's own size (empty when there is none).
QSize naturalSize(const QString& name);
// Rendered at the given size in device-independent pixels (the artwork's own size when empty), at
// the application's device-pixel ratio.
QPixmap pixmap(const QString& name, const QSize& size = QSize());
// The same at a given device-pixel ratio: the one of the surface it will be drawn on.
QPixmap pixmap(const QString& name, const QSize& size, qreal devicePixelRatio);
// Renders the named SVG artwork at the given sizes (as pixmap() would, at the application's ratio;
// an empty size is the artwork's own) and learns its natural size on a worker thread, so that the
// interface's thread finds both done: for the artwork of the first frame while the rest of start-up
// runs. Artwork asked for while on its way is waited for, not rendered a second time.
void prefetch(const QList<std::pair<QString, QSize>>& artwork);
// The device-pixel ratio of the surface a painter really draws on: the window's backing store on
// screen, the image when a widget is rendered into one.
qreal surfaceRatio(const QPainter& painter);
}  // namespace Images
