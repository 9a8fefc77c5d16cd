#pragma once
#include "UninstallLocations.h"

#include <QByteArray>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

// A private folder tree for one test: a home with the XDG folders and the machine-side folders
// (program folders, caches, logs) the uninstaller uses, all below one mkdtemp folder that is
// removed, mounts first, at the end. The locations are installed for the test's duration.
class Fixture {
 public:
  explicit Fixture(const char* tag);
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  QString root;
  QString home;
  UninstallLocations locations;

  QString path(const QString& rel) const { return root + QLatin1Char('/') + rel; }
  void write(const QString& path, const QByteArray& bytes = "x") const;
  void mkdir(const QString& path) const;
  void link(const QString& target, const QString& path) const;
  bool exists(const QString& path) const;
  bool bindMount(const QString& source, const QString& target);

 private:
  QStringList m_mounts;
};

// Runs a program, waits, and says whether it exited 0.
bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr);

// Tiny Debian packages that tests build, install and purge for real. Names are unique to the test
// process, since several test programs may hold packages at the same time.
namespace TestPackages {

// "orvelle-<prefix>-<role>-<pid>".
QString name(const char* prefix, const char* role);

struct Deb {
  QString name;
  QString version = QStringLiteral("1.0-1");
  int installedSizeKb = 12;  // below 0: no Installed-Size field
  QString entryName;  // the desktop entry's Name; the package name when empty
  QString depends;
  QString priority = QStringLiteral("optional");
  QString exec;  // the entry's Exec; the package's own program when empty
  bool entry = true;  // with a desktop entry of its own
  // Further files the package installs: absolute path and content.
  QList<QPair<QString, QByteArray>> files;
  QByteArray control;  // further control fields, each ending in a newline
  QByteArray prerm;    // the pre-removal script, when it has one
};

// Builds the package with dpkg-deb below the fixture's root: a desktop entry and a program file.
// Returns the .deb's path, or empty (with a test failure) when it could not be built.
QString build(Fixture& fx, const Deb& deb);

// Installs the given .deb files (dpkg, then apt-get), waiting for the package manager's lock; a
// failure is a test failure.
bool install(const QStringList& debs);
// Marks an installed package as held, waiting for the package manager's lock.
bool hold(const QString& package);

// Purges the packages on every path out of a test: waits for the package manager's lock, lets go of
// a hold first, and fails the test when any of them is still installed or held after.
struct PurgeGuard {
  QStringList packages;
  ~PurgeGuard();
};

// The package manager's lock as another program takes it (an update at work): both of dpkg's lock
// files, locked the way dpkg and apt lock them, so that they wait or refuse. Taking it waits while
// another program holds it.
class PackageManagerLock {
 public:
  PackageManagerLock();
  ~PackageManagerLock();
  PackageManagerLock(const PackageManagerLock&) = delete;
  PackageManagerLock& operator=(const PackageManagerLock&) = delete;
  bool held() const { return m_held; }
  void release();

 private:
  QList<int> m_fds;
  bool m_held = false;
};

// Whether a child of this process runs with an argument list (program first) that matches.
bool childRunning(const std::function<bool(const QList<QByteArray>& args)>& matches);

}  // namespace TestPackages
