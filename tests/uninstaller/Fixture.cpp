#include "Fixture.h"

#include "CommandRunner.h"
#include "InvokingUser.h"

#include <QDir>
#include <gtest/gtest.h>
#include <QFile>
#include <QThread>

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

namespace TestPackages {

QString name(const char* prefix, const char* role) {
  return QStringLiteral("orvelle-%1-%2-%3").arg(QLatin1String(prefix), QLatin1String(role)).arg(::getpid());
}

QString build(Fixture& fx, const Deb& d) {
  const QString tree = fx.root + "/deb-" + d.name;
  QByteArray control = "Package: " + d.name.toUtf8() + "\nVersion: " + d.version.toUtf8() +
                       "\nArchitecture: all\nMaintainer: Tests <tests@example.invalid>" +
                       (d.installedSizeKb >= 0 ? "\nInstalled-Size: " + QByteArray::number(d.installedSizeKb) : QByteArray()) +
                       "\nPriority: " + d.priority.toUtf8() + "\nSection: misc\nDescription: uninstaller test package\n";
  if (!d.depends.isEmpty()) control += "Depends: " + d.depends.toUtf8() + "\n";
  fx.write(tree + "/DEBIAN/control", control + d.control);
  if (!d.prerm.isEmpty()) {
    fx.write(tree + "/DEBIAN/prerm", d.prerm);
    if (!runTool("/bin/chmod", {"755", tree + "/DEBIAN/prerm"})) ADD_FAILURE() << "chmod prerm";
  }
  const QString entryName = d.entryName.isEmpty() ? d.name : d.entryName;
  if (d.entry)
    fx.write(tree + "/usr/share/applications/" + d.name + ".desktop",
           "[Desktop Entry]\nType=Application\nName=" + entryName.toUtf8() + "\nExec=" +
               (d.exec.isEmpty() ? "/usr/share/" + d.name.toUtf8() + "/run" : d.exec.toUtf8()) + "\n");
  fx.write(tree + "/usr/share/" + d.name + "/run", "#!/bin/sh\n");
  for (const auto& [path, bytes] : d.files) fx.write(tree + path, bytes);
  const QString deb = fx.root + "/" + d.name + ".deb";
  QByteArray out;
  if (!runTool("/usr/bin/dpkg-deb", {"--root-owner-group", "--build", tree, deb}, &out)) {
    ADD_FAILURE() << out.constData();
    return {};
  }
  return deb;
}

// dpkg itself first: the test packages depend only on each other, and dpkg builds no package
// cache for each call. When another program holds its lock, the package manager waits for it.
bool install(const QStringList& debs) {
  QByteArray out;
  const bool ok = runTool("/usr/bin/dpkg", QStringList{"-i"} + debs, &out) ||
                  runTool("/usr/bin/apt-get", QStringList{"install", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"} + debs, &out);
  if (!ok) ADD_FAILURE() << out.constData();
  return ok;
}

// apt-mark never waits for the package manager's lock, which the other package tests take side by
// side with this one: it is asked again until the lock is free.
bool hold(const QString& package) {
  QByteArray out;
  for (int attempt = 0; attempt < 240; ++attempt) {
    if (runTool("/usr/bin/apt-mark", {"hold", package}, &out)) return true;
    if (!out.contains("lock")) break;
    QThread::msleep(500);
  }
  ADD_FAILURE() << out.constData();
  return false;
}

PurgeGuard::~PurgeGuard() {
  QStringList installed;
  for (const QString& p : packages) {
    QByteArray out;
    if (runTool("/usr/bin/dpkg-query", {"-W", "-f=${db:Status-Status}", p}, &out) && !out.trimmed().isEmpty() &&
        out.trimmed() != "not-installed")
      installed << p;
  }
  if (installed.isEmpty()) return;
  if (!runTool("/usr/bin/dpkg", QStringList{"--purge"} + installed))
    runTool("/usr/bin/apt-get", QStringList{"purge", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"} + installed);
}

}  // namespace TestPackages
