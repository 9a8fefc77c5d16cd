/*
 * Removes one path the user chose, after refusing malformed paths, the root, and the home folder
 * or any folder holding it. synFastRemovePath picks the route. A path inside the home goes through
 * SafeRemover with the invoking user's rights. Any other path goes through removeItemAtPath, which
 * uses SafeRemover from "/" when running as root, or rm through the privilege runner otherwise.
 * allocAuthorization keeps in the shared instance whether either privileged route is there.
 */
#include "JxAuthorization.h"

#include "InvokingUser.h"
#include "PrivilegeRunner.h"
#include "SafeRemover.h"
#include "UninstallFs.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Empty when path may be removed at all, else why not.
QString refusal(const QString& path, const QString& home) {
  // cleanPath must leave the path unchanged, so "/tmp/x/" or "/tmp/../etc" is refused rather than
  // normalised.
  if (path.isEmpty() || !path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
    return QStringLiteral("not an absolute plain path");
  if (path == QLatin1String("/")) return QStringLiteral("the root folder is never removed");
  // isBelow(home, path) also catches any folder that holds the home, such as "/home" for
  // "/home/user".
  if (path == home || UninstallFs::isBelow(home, path)) return QStringLiteral("the home folder is never removed");
  return {};
}

}  // namespace

// A function-local static: it is built on the first call, and there is one instance for the
// process.
JxAuthorization* JxAuthorization::shareJxAuthorization() {
  static JxAuthorization instance;
  return &instance;
}

bool JxAuthorization::synFastRemovePath(const QString& path, const SafeFs::Identity& expected) {
  const UserAccount account = InvokingUser::current();
  const QString home = QDir::cleanPath(account.home);
  const QString why = refusal(path, home);
  if (!why.isEmpty()) {
    qWarning().noquote() << "Refused to remove" << path << ":" << why;
    return false;
  }
  if (UninstallFs::isBelow(path, home)) {
    bool valid = false;
    const SafeFs::UserRights rights = SafeFs::UserRights::of(account.uid, &valid);
    // Without a valid set of the user's rights, nothing is removed.
    if (!valid) return false;
    const SafeRemover::Outcome outcome = SafeRemover::removeBeneath(home, path, &rights, expected);
    if (!outcome.ok) qWarning().noquote() << outcome.message;
    return outcome.ok;
  }
  return removeItemAtPath(path, expected);
}

bool JxAuthorization::removeItemAtPath(const QString& path, const SafeFs::Identity& expected) {
  // The refusal is checked again because this static method can be called without
  // synFastRemovePath.
  const QString why = refusal(path, QDir::cleanPath(InvokingUser::home()));
  if (!why.isEmpty()) return false;
  if (!shareJxAuthorization()->allocAuthorization()) return false;
  if (::geteuid() == 0) {
    const SafeRemover::Outcome outcome = SafeRemover::removeBeneath(QStringLiteral("/"), path, nullptr, expected);
    if (!outcome.ok) qWarning().noquote() << outcome.message;
    return outcome.ok;
  }
  const CommandResult r = PrivilegeRunner::run(
      QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--one-file-system"), QStringLiteral("--"), path});
  if (!r.ok) qWarning().noquote() << r.report();
  // The answer is whether the path is gone, not rm's exit status.
  return SafeRemover::isGone(path);
}

bool JxAuthorization::allocAuthorization() {
  if (isValidAuth) return true;
  // Once true, the answer is kept until freeAuthorization; a false answer is checked again on the
  // next call.
  isValidAuth = ::geteuid() == 0 || QFileInfo(QStringLiteral("/usr/bin/pkexec")).isExecutable();
  return isValidAuth;
}

bool JxAuthorization::getAuthorizationRet() const { return isValidAuth; }
void JxAuthorization::freeAuthorization() { isValidAuth = false; }

bool JxAuthorization::blessHelperWithLabel(const QString& label, QString* error) {
  (void)label;
  const bool ok = allocAuthorization();
  if (error) *error = ok ? QString() : QStringLiteral("no administrator rights");
  return ok;
}
