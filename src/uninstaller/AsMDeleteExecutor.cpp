/*
 * Removes uninstall groups on a worker thread and reports each item back on the executor's own
 * thread. run first removes every package item in one package-manager run through removePackages.
 * It then walks each group, and removeOne dispatches by kind, using done and removedFolders so a
 * repeated or nested path is only checked. report queues each outcome to the delegate, and
 * reportFinished clears m_running last, so a new run can start only after every report of the
 * previous one has been delivered.
 */
#include "AsMDeleteExecutor.h"

#include "CommUti.h"
#include "DpkgDatabase.h"
#include "RelatedAppFilesScanner.h"
#include "FlatpakApps.h"
#include "InvokingUser.h"
#include "PackageRemoval.h"
#include "SafeRemover.h"
#include "UninstallFs.h"
#include "UninstallLocations.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <unistd.h>

AsMDeleteExecutor::AsMDeleteExecutor(QObject* parent) : QObject(parent) {}

AsMDeleteExecutor::~AsMDeleteExecutor() {
  waitForDone();
  freeAuthorization();
}

void AsMDeleteExecutor::setDelegate(AsMDeleteExecutorDelegate* delegate) { m_delegate = delegate; }
AsMDeleteExecutorDelegate* AsMDeleteExecutor::delegate() const { return m_delegate; }

bool AsMDeleteExecutor::executeDelete(const QList<AMAppGroup>& groups) {
  // exchange returns the previous value, so a call made while a run or its unreported end is
  // pending changes nothing and returns false.
  if (m_running.exchange(true)) return false;
  // The previous worker has finished run but may not have been joined; assigning to a joinable
  // std::thread would call std::terminate.
  if (m_thread.joinable()) m_thread.join();
  trashFiles.clear();
  for (const AMAppGroup& g : groups) trashFiles << g;
  // groups is captured by value, so the caller may change its list while the run goes on.
  m_thread = std::thread([this, groups] { run(groups); });
  return true;
}

bool AsMDeleteExecutor::isRunning() const { return m_running; }

void AsMDeleteExecutor::waitForDone() {
  if (m_thread.joinable()) m_thread.join();
}

namespace {

struct PackageRun {
  QHash<QString, bool> removed;  // per package: dpkg no longer lists it as installed
  QString failure;               // why the run was refused or failed
};

// One package-manager run for every package of the list, refused when its dry run would take
// anything the list does not name or anything the system or this program needs. Judged per
// package by dpkg.
PackageRun removePackages(const QStringList& packages, const PackageRemoval::Progress& progress) {
  PackageRun run;
  // Every requested package starts as not removed, so a lookup for any listed package is defined
  // even when the run is refused.
  for (const QString& p : packages) run.removed.insert(p, false);
  if (packages.isEmpty()) return run;
  const PackageRemoval::DryRun dry = PackageRemoval::dryRun(packages);
  if (!dry.ok) {
    const QString essential = PackageRemoval::essentialRefusal(dry);
    run.failure = essential.isEmpty() ? QStringLiteral("the package manager cannot remove it: ") + dry.error
                                      : QStringLiteral("refused: ") + essential;
  } else {
    QStringList unlisted;
    // If "a" is requested and its dry run also takes "b", b is unlisted and the whole run is
    // refused, naming b.
    for (const QString& p : dry.packages)
      if (!packages.contains(p)) unlisted << p;
    const QString why = RelatedAppFilesScanner::packageRefusal(dry.packages, *DpkgDatabase::shared());
    // The system or self-need refusal is checked first, so its reason wins over the unlisted
    // message.
    if (!why.isEmpty())
      run.failure = QStringLiteral("refused: ") + why;
    else if (!unlisted.isEmpty())
      run.failure = QStringLiteral("refused: it would also remove %1, which was not ticked")
                        .arg(unlisted.join(QStringLiteral(", ")));
  }
  // On refusal nothing is run and every package stays false.
  if (!run.failure.isEmpty()) {
    qWarning().noquote() << "Package removal refused:" << packages.join(QLatin1Char(' ')) << run.failure;
    return run;
  }
  const CommandResult r = PackageRemoval::remove(packages, progress);
  if (!r.ok) qWarning().noquote() << r.report();
  bool all = true;
  // The assignment comes before && all, so isRemoved is still checked for every package after one
  // has failed.
  for (const QString& p : packages) all = (run.removed[p] = PackageRemoval::isRemoved(p)) && all;
  // The reason depends on whether the command itself failed or ran but left something installed.
  if (!all) run.failure = r.ok ? QStringLiteral("the package manager left it installed")
                               : QStringLiteral("the package manager failed: ") + PackageRemoval::failureReason(r);
  return run;
}

}  // namespace

void AsMDeleteExecutor::run(QList<AMAppGroup> groups) {
  const UninstallLocations locations = UninstallLocations::current();
  const UserAccount account = InvokingUser::current();
  bool validUser = false;
  // When the user is unknown, file items are reported as failed rather than removed.
  const SafeFs::UserRights rights = SafeFs::UserRights::of(account.uid, &validUser);
  const SafeRemover remover(locations, rights);
  // done holds "package:" and "flatpak:scope:id" keys, or the raw path, so a second listing is
  // reported as freeing nothing.
  QSet<QString> done;
  QStringList removedFolders;

  QStringList packages;
  // Unique package names from all groups are collected so one package-manager run happens before
  // any item is reported.
  for (const AMAppGroup& g : groups)
    for (const auto& item : g)
      if (item && item->kind == AppKind::DebianPackage && !packages.contains(item->packageName))
        packages << item->packageName;
  const PackageRun packageRun =
      removePackages(packages, [this](const QString& package, int percent) { reportPackageProgress(package, percent); });

  // One item: true when it is gone; why not in *why.
  auto removeOne = [&](const AMAppItemPtr& item, QString* why) -> bool {
    switch (item->kind) {
      case AppKind::DebianPackage: {
        const QString key = QStringLiteral("package:") + item->packageName;
        const bool again = done.contains(key);
        done.insert(key);
        // A package item only reads the result computed above; no per-item command runs.
        const bool ok = packageRun.removed.value(item->packageName);
        if (!ok) *why = packageRun.failure;
        report(item, ok, again, *why);
        return ok;
      }
      case AppKind::Flatpak: {
        // The install directory is found by matching the item's scope; with none found, the item
        // fails without flatpak being run.
        const FlatpakApps::Ref ref{item->packageName, item->installation, [&] {
                                     for (const auto& inst : locations.flatpakInstallations)
                                       if (inst.scope == item->installation) return inst.dir;
                                     return QString();
                                   }()};
        const QString key = QStringLiteral("flatpak:") + ref.scope + QLatin1Char(':') + ref.id;
        const bool again = done.contains(key);
        done.insert(key);
        // An app already absent counts as removed without an uninstall being run.
        bool ok = !ref.installDir.isEmpty() && FlatpakApps::isRemoved(ref);
        if (!ok && !ref.installDir.isEmpty()) {
          const CommandResult r = FlatpakApps::uninstall(ref, account.name);
          if (!r.ok) qWarning().noquote() << r.report();
          ok = FlatpakApps::isRemoved(ref);
        }
        if (!ok) *why = QStringLiteral("flatpak did not remove it");
        report(item, ok, again, *why);
        return ok;
      }
      case AppKind::File:
      case AppKind::Standalone:
      case AppKind::Bundle:
      case AppKind::Shortcut: {
        // Listed twice, or inside a folder this run removed: gone with it, freeing nothing more.
        bool within = done.contains(item->path);
        // After /a/b was removed, an item /a/b/c is below it, so it is only checked for absence.
        for (const QString& folder : removedFolders) within = within || UninstallFs::isBelow(item->path, folder);
        if (within) {
          const bool gone = SafeRemover::isGone(item->path);
          if (!gone) *why = QStringLiteral("it could not be removed");
          report(item, gone, true, *why);
          return gone;
        }
        done.insert(item->path);
        SafeRemover::Outcome outcome;
        const QString shown = UninstallFs::shown(item->path);
        if (validUser)
          outcome = remover.remove(item->path, item->identity);
        else
          outcome.message = shown + QStringLiteral(": the user is unknown");
        // Successful paths are kept so later items inside them take the branch above.
        if (outcome.ok) removedFolders << item->path;
        if (!outcome.ok) {
          qWarning().noquote() << "Clean file failed:" << outcome.message;
          // The item's line names its path already: the reason drops it (one naming a path
          // inside the item keeps that).
          const QString prefix = shown + QStringLiteral(": ");
          *why = outcome.message.startsWith(prefix) ? outcome.message.mid(prefix.size()) : outcome.message;
        }
        report(item, outcome.ok, outcome.wasMissing, *why);
        return outcome.ok;
      }
    }
    return false;
  };

  // A group is one unit: the application goes first, and what belongs to it goes only once the
  // application is confirmed gone.
  for (const AMAppGroup& g : groups) {
    // Empty groups and groups without a first item are skipped entirely.
    if (g.isEmpty() || !g.first()) continue;
    const AMAppItemPtr& app = g.first();
    QString why;
    const bool appGone = removeOne(app, &why);
    for (qsizetype i = 1; i < g.size(); ++i) {
      const AMAppItemPtr& item = g[i];
      if (!item) continue;
      QString itemWhy;
      // Package items were already handled in the single package run, so their outcome is reported
      // whatever happened to the application.
      if (item->kind == AppKind::DebianPackage || appGone) {
        removeOne(item, &itemWhy);
      } else {
        report(item, false, false, QStringLiteral("kept because %1 was not removed").arg(app->name));
      }
    }
  }
  reportFinished();
}

void AsMDeleteExecutor::report(const AMAppItemPtr& item, bool ok, bool freedNothing, const QString& why) {
  QPointer<AsMDeleteExecutor> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, item, ok, freedNothing, why] {
        if (!self) return;
        // The item is changed inside the queued call, so its fields are written only on the
        // executor's thread.
        item->failure = ok ? QString() : why;
        // Freed bytes are counted from the item's size: a path that was already gone (or removed
        // under another group's entry) frees nothing.
        if (ok && freedNothing) {
          // A path that was already gone frees nothing, so its size is zeroed before the delegate
          // totals it.
          item->sizeBytes = 0;
          item->size = CommUti::convertVolSpace(0);
        }
        if (!self->m_delegate) return;
        if (ok)
          self->m_delegate->deleteRelatedFile(item);
        else
          self->m_delegate->deleteRelatedFileFail(item);
      },
      Qt::QueuedConnection);
}

void AsMDeleteExecutor::reportPackageProgress(const QString& package, int percent) {
  QPointer<AsMDeleteExecutor> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, package, percent] {
        if (self && self->m_delegate) self->m_delegate->packageProgress(package, percent);
      },
      Qt::QueuedConnection);
}

void AsMDeleteExecutor::reportFinished() {
  QPointer<AsMDeleteExecutor> self(this);
  // For its owner a run lasts until its end is reported: a second run asked for before then would
  // start on the items this one is still reporting.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        // Queued calls to this object run in posting order, so every item report is delivered
        // before m_running clears.
        self->m_running = false;
        if (self->m_delegate) self->m_delegate->deleteFinished();
        Q_EMIT self->finished();
      },
      Qt::QueuedConnection);
}

bool AsMDeleteExecutor::removeTrahFile(const AMAppItemPtr& item) {
  // An item without a path is refused outright.
  if (!item || item->path.isEmpty()) return false;
  bool validUser = false;
  const SafeFs::UserRights rights = SafeFs::UserRights::of(InvokingUser::current().uid, &validUser);
  if (!validUser) return false;
  // No identity is passed, so whatever is at the path now is what gets removed.
  return SafeRemover(UninstallLocations::current(), rights).remove(item->path).ok;
}

bool AsMDeleteExecutor::allocAuthorization() {
  if (isValidAuth) return true;
  // The result is cached: true when this process is root or pkexec is executable, until
  // freeAuthorization clears it.
  isValidAuth = ::geteuid() == 0 || QFileInfo(QStringLiteral("/usr/bin/pkexec")).isExecutable();
  if (!isValidAuth) qWarning() << "Alloc authorization failed!!!";
  return isValidAuth;
}

bool AsMDeleteExecutor::authDeleteAtPath(const QString& path) {
  if (!allocAuthorization()) return false;
  if (::geteuid() == 0) {
    const SafeRemover::Outcome outcome =
        SafeRemover(UninstallLocations::current(), SafeFs::UserRights{}).remove(path);
    if (!outcome.ok) qWarning().noquote() << "Clean file by authorization failed:" << path;
    return outcome.ok;
  }
  return false;
}

// Clearing the flag makes the next allocAuthorization check again.
void AsMDeleteExecutor::freeAuthorization() { isValidAuth = false; }
