#pragma once
#include "UninstallLocations.h"

#include <QByteArray>
#include <QString>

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
