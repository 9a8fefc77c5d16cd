#include "Images.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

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
  const QString p = name.isEmpty() ? QString() : pathOf(name);
  if (p.isEmpty()) return {};
  if (!p.endsWith(QLatin1String(".svg"))) {
    QPixmap pm(p);
    return size.isEmpty() ? pm : pm.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QSvgRenderer renderer(p);
  const QSize logical = size.isEmpty() ? renderer.defaultSize() : size;
  const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pm(logical * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(logical)));
  return pm;
}

}  // namespace Images
