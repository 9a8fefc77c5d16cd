#include "UninstallItemIcon.h"

#include "UninstallFs.h"
#include "UninstallLocations.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <sys/stat.h>

namespace UninstallItemIcon {

namespace {

// Only a regular file of a sane size is read, a file of the user's home with the user's rights: a
// name from a desktop entry must not make the GUI thread open a pipe or a device, nor show an image
// the user may not read.
QIcon imageFile(const QString& path) {
  std::optional<QByteArray> bytes = UninstallFs::readFile(path, 8 * 1024 * 1024);
  if (!bytes) return {};
  QBuffer buffer(&*bytes);
  QImageReader reader(&buffer);
  // A drawing has no size of its own worth keeping: it is drawn as large as the rows ever ask.
  if (reader.format() == "svg" || reader.format() == "svgz") {
    buffer.seek(0);
    reader.setScaledSize(QSize(64, 64));
  }
  const QImage image = reader.read();
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QIcon lookUp(const AMAppItem& item) {
  const QString name = item.iconName.trimmed();
  if (!name.isEmpty()) {
    if (name.startsWith(QLatin1Char('/'))) {
      // A user's own entry shows only an image of the user's own home.
      const QString home = UninstallLocations::current().home;
      const bool allowed = item.fromSystem || UninstallFs::isBelow(QDir::cleanPath(name), home);
      if (allowed) {
        const QIcon icon = imageFile(name);
        if (!icon.isNull()) return icon;
      }
    } else if (QIcon::hasThemeIcon(name)) {
      return QIcon::fromTheme(name);
    }
  }
  static QFileIconProvider provider;
  struct stat st {};
  const bool isDir = ::lstat(QFile::encodeName(item.path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
  return provider.icon(isDir ? QFileIconProvider::Folder : QFileIconProvider::File);
}

}  // namespace

void reloadThemes(const QStringList& userIconDirs) {
  static const QStringList systemPaths = QIcon::themeSearchPaths();
  static const QStringList systemFallback = QIcon::fallbackSearchPaths();
  QStringList paths;
  for (const QString& dir : userIconDirs) {
    // Only a folder of the user's own reached without a link: nothing it names is followed out.
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode)) paths << dir;
  }
  QStringList fallback = systemFallback;
  if (!fallback.contains(QStringLiteral("/usr/share/pixmaps"))) fallback << QStringLiteral("/usr/share/pixmaps");
  // Setting the paths again also drops the theme lookups cached so far.
  QIcon::setThemeSearchPaths(paths + systemPaths);
  QIcon::setFallbackSearchPaths(fallback);
}

QPixmap pixmap(AMAppItem& item, int side) {
  if (item.image.isNull()) item.image = lookUp(item);
  return item.image.pixmap(side, side);
}

}  // namespace UninstallItemIcon
