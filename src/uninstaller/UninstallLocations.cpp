/*
 * Builds the folders the uninstaller lists and searches for one home, from fixed system paths,
 * paths under the home, and the user's XDG settings. current() returns a test override when one is
 * set and otherwise the locations for UninstallFs::userHome(). The override lives in a file-local
 * optional guarded by a mutex, so setForTesting and clearForTesting may run on threads other than
 * the callers of current(). searchedFolders flattens every folder into one list without empty
 * entries or duplicates.
 */
#include "UninstallLocations.h"

#include "InvokingUser.h"
#include "UninstallFs.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <optional>

namespace {

// Guards g_testing; current() holds it only while copying the override, so forHome runs unlocked.
QMutex g_mutex;
std::optional<UninstallLocations> g_testing;

// Picks the multiarch library folder for the CPU the binary was built for, falling back to
// /usr/lib elsewhere. It feeds the Nautilus extension path in forHome.
QString multiarchLibDir() {
#if defined(__x86_64__)
  return QStringLiteral("/usr/lib/x86_64-linux-gnu");
#elif defined(__aarch64__)
  return QStringLiteral("/usr/lib/aarch64-linux-gnu");
#elif defined(__i386__)
  return QStringLiteral("/usr/lib/i386-linux-gnu");
#elif defined(__arm__)
  return QStringLiteral("/usr/lib/arm-linux-gnueabihf");
#else
  return QStringLiteral("/usr/lib");
#endif
}

// XDG_DOWNLOAD_DIR from the user's user-dirs.dirs: "$HOME/…" or an absolute path.
QString downloadDirOf(const QString& home) {
  QString dir = home + QStringLiteral("/Downloads");
  // 1 << 16 is 65536, passed as the size argument. An empty optional, such as for a missing file,
  // keeps the ~/Downloads default.
  if (const std::optional<QByteArray> text = UninstallFs::readFile(home + QStringLiteral("/.config/user-dirs.dirs"), 1 << 16)) {
    // MultilineOption lets ^ match at any line start, and only the first matching line counts. The
    // value must sit in double quotes with no quote inside.
    static const QRegularExpression line(QStringLiteral("^\\s*XDG_DOWNLOAD_DIR\\s*=\\s*\"([^\"]*)\""),
                                         QRegularExpression::MultilineOption);
    const auto m = line.match(QString::fromUtf8(*text));
    if (m.hasMatch()) {
      QString value = m.captured(1);
      if (value.startsWith(QLatin1String("$HOME")))
        value = home + value.mid(5);
      if (value.startsWith(QLatin1Char('/'))) dir = value;
    }
  }
  dir = QDir::cleanPath(dir);
  // The setting is the user's: it may only name a folder of their own home.
  const QString cleanHome = QDir::cleanPath(home);
  // Appending "/" rejects the home itself, and siblings such as /home/al when the home is /home/a.
  // A setting outside the home gives an empty downloadDir, which searchedFolders skips.
  if (!dir.startsWith(cleanHome + QLatin1Char('/'))) return {};
  return dir;
}

}  // namespace

UninstallLocations UninstallLocations::current() {
  {
    QMutexLocker lock(&g_mutex);
    // A test override wins; it is copied out while the lock is held.
    if (g_testing) return *g_testing;
  }
  return forHome(UninstallFs::userHome());
}

void UninstallLocations::setForTesting(const UninstallLocations& locations) {
  QMutexLocker lock(&g_mutex);
  g_testing = locations;
}

void UninstallLocations::clearForTesting() {
  QMutexLocker lock(&g_mutex);
  g_testing.reset();
}

UninstallLocations UninstallLocations::forHome(const QString& homeIn) {
  UninstallLocations l;
  // Cleaning first keeps a trailing slash or ".." in the given home out of every derived path.
  const QString home = QDir::cleanPath(homeIn);
  const QString share = home + QStringLiteral("/.local/share");
  l.home = home;
  // Handed over from the user's session; under pkexec it may be missing, and then every entry shows.
  l.currentDesktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  l.flatpakInstallations = {{share + QStringLiteral("/flatpak"), QStringLiteral("user")},
                            {QStringLiteral("/var/lib/flatpak"), QStringLiteral("system")}};
  l.applicationDirs = {share + QStringLiteral("/applications"),
                       share + QStringLiteral("/flatpak/exports/share/applications"),
                       QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                       QStringLiteral("/usr/local/share/applications"), QStringLiteral("/usr/share/applications")};
  l.standaloneRoots = {home + QStringLiteral("/Applications"), home + QStringLiteral("/.local/opt"),
                       QStringLiteral("/opt")};
  l.bundleRoots = {home + QStringLiteral("/Applications"), QStringLiteral("/opt")};
  l.widgetDirs = {share + QStringLiteral("/gnome-shell/extensions"),
                  QStringLiteral("/usr/local/share/gnome-shell/extensions"),
                  QStringLiteral("/usr/share/gnome-shell/extensions"), share + QStringLiteral("/plasma/plasmoids"),
                  QStringLiteral("/usr/share/plasma/plasmoids")};
  const QString lib = multiarchLibDir();
  // Each entry pairs a folder with the name endings that mark an add-on. An empty list, as for
  // Nautilus scripts, accepts every entry.
  l.pluginPlaces = {
      {home + QStringLiteral("/.mozilla/plugins"), {QStringLiteral(".so")}},
      {QStringLiteral("/usr/lib/mozilla/plugins"), {QStringLiteral(".so")}},
      {share + QStringLiteral("/nautilus/scripts"), {}},
      {share + QStringLiteral("/nautilus-python/extensions"), {QStringLiteral(".py")}},
      {QStringLiteral("/usr/share/nautilus-python/extensions"), {QStringLiteral(".py")}},
      {lib + QStringLiteral("/nautilus/extensions-4"), {QStringLiteral(".so")}},
      {share + QStringLiteral("/nemo/actions"), {QStringLiteral(".nemo_action")}},
      {share + QStringLiteral("/kio/servicemenus"), {QStringLiteral(".desktop")}},
      {share + QStringLiteral("/thumbnailers"), {QStringLiteral(".thumbnailer")}},
      {QStringLiteral("/usr/share/thumbnailers"), {QStringLiteral(".thumbnailer")}},
      {share + QStringLiteral("/gstreamer-1.0/plugins"), {QStringLiteral(".so")}},
      {share + QStringLiteral("/hunspell"), {QStringLiteral(".dic")}},
      {QStringLiteral("/usr/share/hunspell"), {QStringLiteral(".dic")}},
      {QStringLiteral("/usr/share/ibus/component"), {QStringLiteral(".xml")}},
      {share + QStringLiteral("/fcitx5/addon"), {QStringLiteral(".conf")}},
      {QStringLiteral("/usr/share/fcitx5/addon"), {QStringLiteral(".conf")}},
      {QStringLiteral("/usr/libexec/xscreensaver"), {}},
  };
  l.userIconDirs = {share + QStringLiteral("/icons"), home + QStringLiteral("/.icons")};
  l.configDir = home + QStringLiteral("/.config");
  l.cacheDir = home + QStringLiteral("/.cache");
  l.stateDir = home + QStringLiteral("/.local/state");
  l.dataDir = share;
  l.flatpakDataDir = home + QStringLiteral("/.var/app");
  l.downloadDir = downloadDirOf(home);
  l.localCacheDirs = {QStringLiteral("/var/cache")};
  l.localLogDirs = {QStringLiteral("/var/log")};
  return l;
}

QStringList UninstallLocations::searchedFolders() const {
  QStringList out{home, configDir, cacheDir, stateDir, dataDir, flatpakDataDir};
  if (!downloadDir.isEmpty()) out << downloadDir;
  out << localCacheDirs << localLogDirs << applicationDirs << standaloneRoots << bundleRoots << widgetDirs
      << userIconDirs;
  for (const auto& p : pluginPlaces) out << p.dir;
  for (const auto& f : flatpakInstallations) out << f.dir;
  // Drops an empty downloadDir, then repeats such as ~/Applications, which is both a standalone
  // and a bundle root. removeDuplicates keeps each first occurrence, so the order stays.
  out.removeAll(QString());
  out.removeDuplicates();
  return out;
}
