#include "UninstallItemIcon.h"

#include "UninstallFs.h"
#include "UninstallLocations.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <sys/stat.h>

namespace UninstallItemIcon {

namespace {

// Only a regular file of a sane size is read, a file of the user's home with the user's rights: a
// name from a desktop entry must not make the GUI thread open a pipe or a device, nor show an image
// the user may not read.
QImage imageFileImage(const QString& path) {
  std::optional<QByteArray> bytes = UninstallFs::readFile(path, 8 * 1024 * 1024);
  if (!bytes) return {};
  QBuffer buffer(&*bytes);
  QImageReader reader(&buffer);
  // A drawing has no size of its own worth keeping: it is drawn as large as the rows ever ask.
  if (reader.format() == "svg" || reader.format() == "svgz") {
    buffer.seek(0);
    reader.setScaledSize(QSize(64, 64));
  }
  return reader.read();
}

QIcon imageFile(const QString& path) {
  const QImage image = imageFileImage(path);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The image files in the user's icon folders, by icon name. Qt's theme lookup would open them as
// root and follow whatever links they hold, so these folders are kept out of it and read here.
UserIcons& userIcons() {
  static UserIcons icons;
  return icons;
}

// Every size the user's folders hold of a name, each read with the user's rights.
QIcon userThemeIcon(const QString& name) {
  QIcon icon;
  for (const QString& path : userIcons().value(name).mid(0, 16)) {
    const QImage image = imageFileImage(path);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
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
    } else {
      const QIcon own = userThemeIcon(name);
      if (!own.isNull()) return own;
      if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
  }
  static QFileIconProvider provider;
  struct stat st {};
  const bool isDir = ::lstat(UninstallFs::encodePath(item.path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
  return provider.icon(isDir ? QFileIconProvider::Folder : QFileIconProvider::File);
}

}  // namespace

UserIcons indexUserIcons(const QStringList& userIconDirs) {
  static const QStringList kinds{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
                                 QStringLiteral("xpm")};
  UserIcons icons;
  for (const QString& dir : userIconDirs) {
    if (!UninstallFs::isPlainFolder(dir)) continue;
    // A whole theme holds some thousands of files; far more is not a theme worth reading.
    for (const QString& path : UninstallFs::regularFilesBelow(dir, 4, 100000)) {
      const QFileInfo info(path);
      if (kinds.contains(info.suffix().toLower())) icons[info.completeBaseName()] << path;
    }
  }
  return icons;
}

void reloadThemes(const QStringList& userIconDirs) { reloadThemesWith(indexUserIcons(userIconDirs)); }

void reloadThemesWith(UserIcons icons) {
  static const QStringList systemPaths = QIcon::themeSearchPaths();
  static const QStringList systemFallback = QIcon::fallbackSearchPaths();
  userIcons() = std::move(icons);
  // Qt's lookups open files as root: nothing of the user's home is left in them.
  const QString home = QDir::cleanPath(UninstallLocations::current().home);
  QStringList paths;
  for (const QString& dir : systemPaths)
    if (QDir::cleanPath(dir) != home && !UninstallFs::isBelow(QDir::cleanPath(dir), home)) paths << dir;
  QStringList fallback;
  for (const QString& dir : systemFallback)
    if (QDir::cleanPath(dir) != home && !UninstallFs::isBelow(QDir::cleanPath(dir), home)) fallback << dir;
  if (!fallback.contains(QStringLiteral("/usr/share/pixmaps"))) fallback << QStringLiteral("/usr/share/pixmaps");
  // Setting the paths again also drops the theme lookups cached so far.
  QIcon::setThemeSearchPaths(paths);
  QIcon::setFallbackSearchPaths(fallback);
}

QPixmap pixmap(AMAppItem& item, int side) {
  if (item.image.isNull()) item.image = lookUp(item);
  return item.image.pixmap(side, side);
}

}  // namespace UninstallItemIcon
