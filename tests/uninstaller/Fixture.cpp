#include "Fixture.h"

#include "CommandRunner.h"
#include "InvokingUser.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

Fixture::Fixture(const char* tag) {
  QByteArray templ = QDir::tempPath().toUtf8() + "/orvelle-uninst-" + tag + "-" + QByteArray::number(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(templ.data())) std::abort();
  root = QFile::decodeName(templ);
  home = root + QStringLiteral("/home/user");
  mkdir(home);
  locations = UninstallLocations::forHome(home);
  locations.applicationDirs = {home + QStringLiteral("/.local/share/applications"), root + QStringLiteral("/usr/share/applications")};
  locations.standaloneRoots = {home + QStringLiteral("/Applications"), root + QStringLiteral("/opt")};
  locations.bundleRoots = {home + QStringLiteral("/Applications"), root + QStringLiteral("/opt")};
  locations.widgetDirs = {home + QStringLiteral("/.local/share/gnome-shell/extensions")};
  locations.pluginPlaces = {{home + QStringLiteral("/.local/share/thumbnailers"), {QStringLiteral(".thumbnailer")}}};
  locations.flatpakInstallations = {{home + QStringLiteral("/.local/share/flatpak"), QStringLiteral("user")},
                                    {root + QStringLiteral("/var/lib/flatpak"), QStringLiteral("system")}};
  locations.localCacheDirs = {root + QStringLiteral("/var/cache")};
  locations.localLogDirs = {root + QStringLiteral("/var/log")};
  for (const QString& d : {locations.configDir, locations.cacheDir, locations.stateDir, locations.dataDir,
                           locations.downloadDir, locations.applicationDirs.at(0), locations.applicationDirs.at(1),
                           locations.standaloneRoots.at(0), locations.standaloneRoots.at(1),
                           locations.localCacheDirs.at(0), locations.localLogDirs.at(0)})
    mkdir(d);
  UninstallLocations::setForTesting(locations);
  InvokingUser::setForTesting(UserAccount{QStringLiteral("root"), home, 0, 0});
}

Fixture::~Fixture() {
  for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it)
    ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
  UninstallLocations::clearForTesting();
  InvokingUser::clearForTesting();
  runTool(QStringLiteral("/bin/chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), QStringLiteral("--"), root});
  runTool(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--one-file-system"), QStringLiteral("--"), root});
}

void Fixture::write(const QString& p, const QByteArray& bytes) const {
  mkdir(QFileInfo(p).path());
  QFile f(p);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(bytes);
}

void Fixture::mkdir(const QString& p) const { QDir().mkpath(p); }

void Fixture::link(const QString& target, const QString& p) const {
  mkdir(QFileInfo(p).path());
  if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()) != 0) std::abort();
}

bool Fixture::exists(const QString& p) const {
  struct stat st {};
  return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}

bool Fixture::bindMount(const QString& source, const QString& target) {
  mkdir(source);
  mkdir(target);
  if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND, nullptr) != 0)
    return false;
  m_mounts << target;
  return true;
}

bool runTool(const QString& program, const QStringList& args, QByteArray* out) {
  const CommandResult r = CommandRunner::run(program, args, {}, 300000);
  if (out) *out = r.out + r.err;
  return r.ok;
}
