#include "AsMDeleteExecutor.h"

#include "CommUti.h"
#include "FlatpakApps.h"
#include "InvokingUser.h"
#include "PackageRemoval.h"
#include "SafeRemover.h"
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

bool AsMDeleteExecutor::executeDelete(const QList<AMAppItemPtr>& items) {
  if (m_running.exchange(true)) return false;
  if (m_thread.joinable()) m_thread.join();
  trashFiles = items;
  m_thread = std::thread([this, items] { run(items); });
  return true;
}

bool AsMDeleteExecutor::isRunning() const { return m_running; }

void AsMDeleteExecutor::waitForDone() {
  if (m_thread.joinable()) m_thread.join();
}

namespace {

// One package-manager run for every package of the list, refused when its dry run would take
// anything the list does not name or anything the system needs. Judged per package by dpkg.
QHash<QString, bool> removePackages(const QList<AMAppItemPtr>& items) {
  QStringList packages;
  for (const auto& item : items)
    if (item && item->kind == AppKind::DebianPackage && !packages.contains(item->packageName))
      packages << item->packageName;
  QHash<QString, bool> result;
  for (const QString& p : packages) result.insert(p, false);
  const PackageRemoval::DryRun dry = PackageRemoval::dryRun(packages);
  bool allowed = dry.ok && dry.essential.isEmpty();
  for (const QString& p : dry.packages) allowed = allowed && packages.contains(p);
  if (!allowed) {
    qWarning().noquote() << "Package removal refused:" << packages.join(QLatin1Char(' '))
                         << (dry.ok ? QStringLiteral("would take ") + dry.packages.join(QLatin1Char(' ')) : dry.error);
    return result;
  }
  const CommandResult r = PackageRemoval::remove(packages);
  if (!r.ok) qWarning().noquote() << r.report();
  for (const QString& p : packages) result[p] = PackageRemoval::isRemoved(p);
  return result;
}

}  // namespace

void AsMDeleteExecutor::run(QList<AMAppItemPtr> items) {
  const UninstallLocations locations = UninstallLocations::current();
  const UserAccount account = InvokingUser::current();
  bool validUser = false;
  const SafeFs::UserRights rights = SafeFs::UserRights::of(account.uid, &validUser);
  const SafeRemover remover(locations, rights);
  QSet<QString> done;
  bool packagesRun = false;
  QHash<QString, bool> packageResults;

  for (const auto& item : items) {
    if (!item) continue;
    switch (item->kind) {
      case AppKind::DebianPackage: {
        if (!packagesRun) {
          packageResults = removePackages(items);
          packagesRun = true;
        }
        const QString key = QStringLiteral("package:") + item->packageName;
        const bool again = done.contains(key);
        done.insert(key);
        report(item, packageResults.value(item->packageName), again);
        break;
      }
      case AppKind::Flatpak: {
        const FlatpakApps::Ref ref{item->packageName, item->installation,
                                   [&] {
                                     for (const auto& inst : locations.flatpakInstallations)
                                       if (inst.scope == item->installation) return inst.dir;
                                     return QString();
                                   }()};
        const QString key = QStringLiteral("flatpak:") + ref.scope + QLatin1Char(':') + ref.id;
        const bool again = done.contains(key);
        done.insert(key);
        bool ok = !ref.installDir.isEmpty() && FlatpakApps::isRemoved(ref);
        if (!ok && !ref.installDir.isEmpty()) {
          const CommandResult r = FlatpakApps::uninstall(ref, account.name);
          if (!r.ok) qWarning().noquote() << r.report();
          ok = FlatpakApps::isRemoved(ref);
        }
        report(item, ok, again);
        break;
      }
      case AppKind::File:
      case AppKind::Standalone:
      case AppKind::Bundle: {
        if (done.contains(item->path)) {
          report(item, SafeRemover::isGone(item->path), true);
          break;
        }
        done.insert(item->path);
        SafeRemover::Outcome outcome;
        if (validUser)
          outcome = remover.remove(item->path);
        else
          outcome.message = item->path + QStringLiteral(": the user is unknown");
        if (!outcome.ok) qWarning().noquote() << "Clean file failed:" << outcome.message;
        report(item, outcome.ok, outcome.wasMissing);
        break;
      }
    }
  }
  reportFinished();
}

void AsMDeleteExecutor::report(const AMAppItemPtr& item, bool ok, bool freedNothing) {
  QPointer<AsMDeleteExecutor> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, item, ok, freedNothing] {
        if (!self) return;
        // Freed bytes are counted from the item's size: a path that was already gone (or removed
        // under another group's entry) frees nothing.
        if (ok && freedNothing) {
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

void AsMDeleteExecutor::reportFinished() {
  QPointer<AsMDeleteExecutor> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self) return;
        if (self->m_delegate) self->m_delegate->deleteFinished();
        Q_EMIT self->finished();
      },
      Qt::QueuedConnection);
  m_running = false;
}

bool AsMDeleteExecutor::removeTrahFile(const AMAppItemPtr& item) {
  if (!item || item->path.isEmpty()) return false;
  bool validUser = false;
  const SafeFs::UserRights rights = SafeFs::UserRights::of(InvokingUser::current().uid, &validUser);
  if (!validUser) return false;
  return SafeRemover(UninstallLocations::current(), rights).remove(item->path).ok;
}

bool AsMDeleteExecutor::allocAuthorization() {
  if (isValidAuth) return true;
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

void AsMDeleteExecutor::freeAuthorization() { isValidAuth = false; }
