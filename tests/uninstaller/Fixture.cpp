#include "Fixture.h"

#include "CommandRunner.h"
#include "InvokingUser.h"

#include <QDir>
#include <gtest/gtest.h>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

namespace {

// dpkg and apt-mark refuse at once while another program holds the package manager's lock (apt-get
// waits only when told to): such a refusal is asked again until the lock is free. The limit is
// generous, for a machine where another program installs for minutes.
constexpr qint64 kLockWaitMs = 15 * 60 * 1000;

// dpkg: "dpkg frontend lock was locked by another process", "status database area is locked";
// apt-mark: "Could not get lock /var/lib/dpkg/lock-frontend".
bool refusedForTheLock(const QByteArray& said) { return said.contains("lock"); }

bool runPackageTool(const QString& program, const QStringList& args, QByteArray* out) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (runTool(program, args, out)) return true;
    if (!refusedForTheLock(*out) || waited.elapsed() > kLockWaitMs) return false;
    QThread::msleep(200);
  }
}

// The packages of the list that dpkg still records in any way: installed in any state, left as
// configuration files, or held.
QStringList recorded(const QStringList& packages) {
  if (packages.isEmpty()) return {};
  // dpkg-query ends with status 1 when some of them are unknown; it lists the others all the same.
  const CommandResult r = CommandRunner::run(
      QStringLiteral("/usr/bin/dpkg-query"),
      QStringList{QStringLiteral("-W"), QStringLiteral("-f=${Package} ${db:Status-Want} ${db:Status-Status}\\n")} + packages,
      {}, 300000);
  // Not answered: every one of them may still be there.
  if (!r.started || r.timedOut || (r.exitCode != 0 && r.exitCode != 1)) return packages;
  QStringList found;
  for (const QByteArray& line : r.out.split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    if (f.size() != 3 || !packages.contains(QString::fromUtf8(f[0]))) continue;
    if (f[2] != "not-installed" || f[1] == "hold") found << QString::fromUtf8(f[0]);
  }
  return found;
}

}  // namespace

// dpkg itself first: the test packages depend only on each other, and dpkg builds no package
// cache for each call.
bool install(const QStringList& debs) {
  QByteArray out;
  const bool ok = runPackageTool("/usr/bin/dpkg", QStringList{"-i"} + debs, &out) ||
                  runTool("/usr/bin/apt-get", QStringList{"install", "-y", "-q", "-o", "DPkg::Lock::Timeout=900"} + debs, &out);
  if (!ok) ADD_FAILURE() << out.constData();
  return ok;
}

bool hold(const QString& package) {
  QByteArray out;
  if (runPackageTool("/usr/bin/apt-mark", {"hold", package}, &out)) return true;
  ADD_FAILURE() << out.constData();
  return false;
}

PurgeGuard::~PurgeGuard() {
  const QStringList present = recorded(packages);
  if (present.isEmpty()) return;
  // Let go of a hold first: apt-get refuses to take a held package.
  QByteArray unhold, purge;
  runPackageTool("/usr/bin/apt-mark", QStringList{"unhold"} + present, &unhold);
  if (!runPackageTool("/usr/bin/dpkg", QStringList{"--purge"} + present, &purge))
    runTool("/usr/bin/apt-get", QStringList{"purge", "-y", "-q", "-o", "DPkg::Lock::Timeout=900"} + present, &purge);
  // Judged by the effect: a test leaves no package of its own installed or held.
  const QStringList left = recorded(packages);
  if (!left.isEmpty())
    ADD_FAILURE() << "test packages left on the machine: " << left.join(", ").toStdString() << "\n"
                  << unhold.constData() << purge.constData();
}

PackageManagerLock::PackageManagerLock() {
  QElapsedTimer waited;
  waited.start();
  for (const char* path : {"/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock"}) {
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0) return;
    m_fds << fd;
    // An open file description's lock: it conflicts with dpkg's and apt's, and closing some other
    // descriptor of these files in this process does not let go of it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      if ((errno != EAGAIN && errno != EACCES) || waited.elapsed() > kLockWaitMs) return;
      QThread::msleep(100);
    }
  }
  m_held = true;
}

PackageManagerLock::~PackageManagerLock() { release(); }

void PackageManagerLock::release() {
  for (int fd : m_fds) ::close(fd);
  m_fds.clear();
  m_held = false;
}

bool childRunning(const std::function<bool(const QList<QByteArray>& args)>& matches) {
  const QByteArray self = QByteArray::number(::getpid());
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks, so the fields are read after its end.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2 || fields[1] != self) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    QList<QByteArray> args = cmdline.readAll().split('\0');
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    if (!args.isEmpty() && matches(args)) return true;
  }
  return false;
}

}  // namespace TestPackages
