#include "Images.h"

#include <QFile>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace {
QString pathOf(const QString& name) {
  const QString svg = QStringLiteral(":/images/%1.svg").arg(name);
  if (QFile::exists(svg)) return svg;
  const QString png = QStringLiteral(":/images/%1.png").arg(name);
  return QFile::exists(png) ? png : QString();
}
}  // namespace

namespace Images {

bool exists(const QString& name) { return !name.isEmpty() && !pathOf(name).isEmpty(); }

QSize naturalSize(const QString& name) {
  const QString p = name.isEmpty() ? QString() : pathOf(name);
  if (p.isEmpty()) return {};
  if (!p.endsWith(QLatin1String(".svg"))) return QPixmap(p).size();
  return QSvgRenderer(p).defaultSize();
}

QIcon icon(const QString& name) {
  const QString p = name.isEmpty() ? QString() : pathOf(name);
  return p.isEmpty() ? QIcon() : QIcon(p);
}

QPixmap pixmap(const QString& name, const QSize& size) {
  return pixmap(name, size, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}

QPixmap pixmap(const QString& name, const QSize& size, qreal dpr) {
  const QString p = name.isEmpty() ? QString() : pathOf(name);
  if (p.isEmpty()) return {};
  if (dpr <= 0) dpr = 1;
  if (!p.endsWith(QLatin1String(".svg"))) {
    QPixmap pm(p);
    if (size.isEmpty()) return pm;
    pm = pm.scaled((QSizeF(size) * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pm.setDevicePixelRatio(dpr);
    return pm;
  }
  QSvgRenderer renderer(p);
  const QSize logical = size.isEmpty() ? renderer.defaultSize() : size;
  // Rounded up, so that a fractional ratio never leaves the last row or column of the artwork out.
  const QSize device(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr)));
  QPixmap pm(device);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device) / dpr));
  return pm;
}

qreal surfaceRatio(const QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
  return device ? device->devicePixelRatio() : 1.0;
}

}  // namespace Images
