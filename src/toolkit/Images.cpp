#include "Images.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <cmath>
#include <type_traits>

namespace {

// The artwork is compiled in and never changes while the program runs, so what is learnt about a
// name, and each picture rendered on the interface's thread, is kept: buttons ask for the same
// pictures at every paint, and an SVG file is parsed anew on every render.
QMutex g_lock;
QHash<QString, QString> g_paths;
QHash<QString, QSize> g_sizes;

QString pathOf(const QString& name) {
  {
    QMutexLocker l(&g_lock);
    const auto known = g_paths.constFind(name);
    if (known != g_paths.cend()) return *known;
  }
  QString path = QStringLiteral(":/images/%1.svg").arg(name);
  if (!QFile::exists(path)) {
    path = QStringLiteral(":/images/%1.png").arg(name);
    if (!QFile::exists(path)) path.clear();
  }
  QMutexLocker l(&g_lock);
  g_paths.insert(name, path);
  return path;
}

bool onInterfaceThread() { return qGuiApp && QThread::currentThread() == qGuiApp->thread(); }

// Rendered pictures by name, size and ratio, in kilobytes.
QCache<QString, QPixmap>& rendered() {
  static QCache<QString, QPixmap> cache(8 * 1024);
  return cache;
}

QString renderedKey(const QString& name, const QSize& size, qreal dpr) {
  return QStringLiteral("%1@%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(dpr);
}

// An SVG drawn on a transparent picture of the given logical size (its own when empty). Pixmaps and
// images are painted by the same raster engine in the same format, so either gives the same pixels.
template <typename Picture>
Picture renderSvg(QSvgRenderer& renderer, const QSize& size, qreal dpr) {
  const QSize logical = size.isEmpty() ? renderer.defaultSize() : size;
  // Rounded up, so that a fractional ratio never leaves the last row or column of the artwork out.
  const QSize device(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr)));
  Picture pm = [&] {
    if constexpr (std::is_same_v<Picture, QImage>)
      return QImage(device, QImage::Format_ARGB32_Premultiplied);
    else
      return QPixmap(device);
  }();
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device) / dpr));
  return pm;
}

QPixmap render(const QString& p, const QSize& size, qreal dpr) {
  if (!p.endsWith(QLatin1String(".svg"))) {
    QPixmap pm(p);
    if (size.isEmpty()) return pm;
    pm = pm.scaled((QSizeF(size) * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pm.setDevicePixelRatio(dpr);
    return pm;
  }
  QSvgRenderer renderer(p);
  return renderSvg<QPixmap>(renderer, size, dpr);
}

// Artwork rendered ahead on a worker thread (prefetch()), by the same keys as the rendered cache,
// and what is still to come. The interface's thread waits for a picture the worker is rendering,
// and renders one the worker has not reached yet itself (a worker can take a while to start).
QHash<QString, QImage> g_ahead;
enum class Coming { Queued, Rendering };
QHash<QString, Coming> g_coming;
QWaitCondition g_arrived;

}  // namespace

namespace Images {

bool exists(const QString& name) { return !name.isEmpty() && !pathOf(name).isEmpty(); }

QSize naturalSize(const QString& name) {
  const QString p = name.isEmpty() ? QString() : pathOf(name);
  if (p.isEmpty()) return {};
  {
    QMutexLocker l(&g_lock);
    const auto known = g_sizes.constFind(name);
    if (known != g_sizes.cend()) return *known;
  }
  const QSize size = p.endsWith(QLatin1String(".svg")) ? QSvgRenderer(p).defaultSize() : QImage(p).size();
  QMutexLocker l(&g_lock);
  g_sizes.insert(name, size);
  return size;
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
  if (!onInterfaceThread()) return render(p, size, dpr);
  const QString key = renderedKey(name, size, dpr);
  if (const QPixmap* known = rendered().object(key)) return *known;
  QImage ahead;
  {
    QMutexLocker l(&g_lock);
    // Not started: taken over here. Being rendered: waited for.
    if (const auto coming = g_coming.constFind(key); coming != g_coming.cend() && *coming == Coming::Queued)
      g_coming.remove(key);
    while (g_coming.contains(key)) g_arrived.wait(&g_lock);
    ahead = g_ahead.take(key);
  }
  const QPixmap pm = ahead.isNull() ? render(p, size, dpr) : QPixmap::fromImage(std::move(ahead));
  rendered().insert(key, new QPixmap(pm), int(qMax<qint64>(1, qint64(pm.width()) * pm.height() * 4 / 1024)));
  return pm;
}

void prefetch(const QList<std::pair<QString, QSize>>& artwork) {
  const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  if (artwork.isEmpty()) return;
  {
    QMutexLocker l(&g_lock);
    for (const auto& [name, size] : artwork) g_coming.insert(renderedKey(name, size, dpr), Coming::Queued);
  }
  // Even finding the files is left to the worker; what is not SVG artwork is left to pixmap().
  QThreadPool::globalInstance()->start([artwork, dpr] {
    for (const auto& [name, size] : artwork) {
      const QString key = renderedKey(name, size, dpr);
      {
        QMutexLocker l(&g_lock);
        const auto queued = g_coming.find(key);
        if (queued == g_coming.end() || *queued != Coming::Queued) continue;  // taken meanwhile
        *queued = Coming::Rendering;
      }
      const QString path = pathOf(name);
      QImage image;
      QSize natural;
      if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        image = renderSvg<QImage>(renderer, size, dpr);
        natural = renderer.defaultSize();
      }
      QMutexLocker l(&g_lock);
      if (!image.isNull()) {
        g_sizes.insert(name, natural);
        g_ahead.insert(key, std::move(image));
      }
      g_coming.remove(key);
      g_arrived.wakeAll();
    }
  });
}

qreal surfaceRatio(const QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
  return device ? device->devicePixelRatio() : 1.0;
}

}  // namespace Images
