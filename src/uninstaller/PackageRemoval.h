#pragma once
#include "CommandRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Removing Debian packages through the package manager: a dry run that says what else would go,
// the removal itself (non-interactive, waiting for a busy dpkg lock), and dpkg's verdict after.
class PackageRemoval {
 public:
  struct DryRun {
    bool ok = false;
    QStringList packages;   // every package the removal would take, in the package manager's order
    // The packages the system needs (Essential, or of Priority required or important) that the
    // removal would take; when the package manager refused, those whose dependencies it would break.
    QStringList essential;
    QString error;          // why it cannot run, in the package manager's own words
  };

  // A Debian package name (with an optional ":arch"): nothing else reaches the package manager.
  static bool isValidPackageName(const QString& name);
  static DryRun dryRun(const QStringList& packages);
  // Why a run of the package manager failed, in its own words and dpkg's: each "E:" line, and each
  // "dpkg: error processing package …" with the lines that explain it; what ran and its exit
  // status when they said nothing.
  static QString failureReason(const CommandResult& result);
  // Reads "Remv <name> [<version>]" lines of a simulated removal.
  static QStringList parseDryRun(const QByteArray& output);
  // The packages named in the package manager's "The following packages have unmet dependencies:"
  // list: those whose dependencies the removal would break.
  static QStringList parseUnmet(const QByteArray& output);
  // Why a removal is refused in our words when it would take packages the system needs (the dry
  // run's essential); empty when it takes none.
  static QString essentialRefusal(const DryRun& dry);
  // The package manager's own progress while it removes: the package in hand and its percent
  // of the whole run (from its status descriptor). Called on the calling thread.
  using Progress = std::function<void(const QString& package, int percent)>;
  static CommandResult remove(const QStringList& packages, const Progress& progress = {});
  // Reads one "pmstatus:<package>:<percent>:<text>" line; false for any other line.
  static bool parseStatusLine(const QByteArray& line, QString* package, int* percent);
  // dpkg's state word for a package ("installed", "config-files", "not-installed", …; unknown
  // packages are "not-installed"); empty when dpkg could not be asked.
  static QString status(const QString& package);
  // Gone as far as a removal goes: dpkg no longer lists it as installed.
  static bool isRemoved(const QString& package);
};
