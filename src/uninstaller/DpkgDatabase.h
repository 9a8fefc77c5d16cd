#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One package as dpkg's status file records it.
struct DpkgPackage {
  QString name;
  QString architecture;
  QString version;
  QString priority;
  QString status;           // the third word of Status: "installed", "config-files", …
  uint64_t installedSize = 0;  // bytes (the file gives KiB)
  bool essential = false;
  bool held = false;        // the first word of Status is "hold" (apt-mark hold)
  QStringList depends;      // names in Depends and Pre-Depends, alternatives included
  bool installed() const { return status == QLatin1String("installed"); }
};

// A read-only snapshot of dpkg's database: installed packages and which package owns a path.
// Snapshots are immutable and shared between threads.
class DpkgDatabase {
 public:
  // The snapshot of the system database, read again when dpkg changed it since the last read.
  static std::shared_ptr<const DpkgDatabase> shared();
  // Reads a database folder ("/var/lib/dpkg" layout: status and info/*.list).
  static std::shared_ptr<const DpkgDatabase> load(const QString& adminDir);

  const DpkgPackage* package(const QString& name) const;
  // The package that lists path among its files (the first one when several share a folder);
  // empty when none does.
  QString owner(const QString& path) const;
  bool owns(const QString& path) const { return !owner(path).isEmpty(); }
  // Essential, or of Priority required or important: never offered for removal.
  bool isSystemPackage(const QString& name) const;
  // Essential or Priority required: a removal that takes one is refused.
  bool isEssentialOrRequired(const QString& name) const;
  // Why a removal that takes this package is refused, or empty: the system needs it (Essential,
  // Priority required or important), its administrator holds it (apt-mark hold), or this program
  // needs it (its own package, what that package depends on, and the tools its launcher and
  // removals run through).
  QString removalRefusal(const QString& name) const;
  // This program's own package.
  static QString ownPackage();
  int packageCount() const { return int(m_packages.size()); }
  // The paths a package's file list names (empty when it has none).
  QStringList filesOf(const QString& name) const;
  // What a package takes: its recorded installed size, else the bytes of its files.
  uint64_t installedBytes(const QString& name) const;

  // Parses the text of a status file into the snapshot's package table.
  void parseStatus(const QByteArray& text);

 private:
  void readLists(const QString& infoDir);
  // The bytes of the regular files a package installed.
  uint64_t sizeOfFiles(const QString& name) const;

  QHash<QString, DpkgPackage> m_packages;
  // Every line of every file list, kept as read; the index points into them. Built once per
  // change of dpkg's database, without a copy of each path.
  std::vector<std::string> m_listTexts;
  QStringList m_listOwners;  // package of each list text
  std::unordered_map<std::string_view, int> m_owners;
};
