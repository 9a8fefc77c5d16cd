/*
 * Works out which account the program acts for while it may run as root, and hands files in that
 * account's home back to it. current() tries, in order, a test override, the uid passed by pkexec
 * or sudo, the user name stored in the settings, and the real uid, with root as the last resort.
 * home(), mapRootHome() and giveToUser() all go through current(). The only shared state is the
 * test override, guarded by g_lock.
 */
#include "InvokingUser.h"

#include "SafeFs.h"
#include "SettingsPlist.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

namespace {
QMutex g_lock;
std::optional<UserAccount> g_test;

// A null entry (no such user) or one without a name or home fails. The home is cleaned, so
// /home/ann/ becomes /home/ann, which the prefix tests below rely on.
bool fromPasswd(const passwd* pw, UserAccount* out) {
  if (!pw || !pw->pw_name || !pw->pw_dir) return false;
  out->name = QString::fromLocal8Bit(pw->pw_name);
  out->home = QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir));
  out->uid = pw->pw_uid;
  out->gid = pw->pw_gid;
  return true;
}

bool uidFromEnv(const char* var, uid_t* out) {
  const QByteArray v = qgetenv(var);
  bool ok = false;
  // An unset, empty or non-numeric variable fails.
  const uint n = v.toUInt(&ok);
  if (!ok) return false;
  *out = uid_t(n);
  return true;
}
}  // namespace

namespace InvokingUser {

bool lookup(const QString& name, UserAccount* out) {
  if (name.isEmpty()) return false;
  // A fixed 16 KiB buffer is used, and an entry too large for it fails the lookup just as a
  // missing user does.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* res = nullptr;
  if (getpwnam_r(name.toLocal8Bit().constData(), &pw, buf.data(), buf.size(), &res) != 0) return false;
  return fromPasswd(res, out);
}

bool lookup(uid_t uid, UserAccount* out) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* res = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &res) != 0) return false;
  return fromPasswd(res, out);
}

UserAccount current() {
  {
    QMutexLocker l(&g_lock);
    if (g_test) return *g_test;
  }
  UserAccount acc;
  // Who the privilege tool says started us wins over the stored name: an installed bundle's
  // settings may be unwritable for the launcher and still hold the name of an earlier user.
  uid_t uid = 0;
  // If PKEXEC_UID parses but names no account, SUDO_UID is not tried; the stored name comes next.
  if ((uidFromEnv("PKEXEC_UID", &uid) || uidFromEnv("SUDO_UID", &uid)) && lookup(uid, &acc)) return acc;
  if (lookup(SettingsPlist::value("USERNAME").toString(), &acc)) return acc;
  if (lookup(getuid(), &acc)) return acc;
  acc.name = QStringLiteral("root");
  acc.home = QStringLiteral("/root");
  return acc;
}

QString home() { return current().home; }

QString mapRootHome(const QString& path) {
  UserAccount root;
  // Root's home comes from the password database, or is /root if that lookup fails.
  if (!lookup(uid_t(0), &root)) root.home = QStringLiteral("/root");
  const QString user = home();
  const QString clean = QDir::cleanPath(path);
  // There is nothing to map when the user is root or root's home is empty or /, but the path is
  // still returned cleaned.
  if (root.home == user || root.home.isEmpty() || root.home == "/") return clean;
  if (clean == root.home) return user;
  // With root's home /root and the user's /home/ann, /root/.config/x maps to /home/ann/.config/x.
  // /rootfs is not under /root and stays as it is.
  if (clean.startsWith(root.home + "/")) return user + clean.mid(root.home.size());
  return clean;
}

void giveToUser(const QString& path) {
  const UserAccount acc = current();
  const QString clean = QDir::cleanPath(path);
  // Ownership changes only for a non-root account, only for paths inside its home, and only while
  // the process runs as root; otherwise nothing happens.
  if (acc.uid == 0 || !(clean == acc.home || clean.startsWith(acc.home + "/"))) return;
  if (geteuid() != 0) return;
  // Never hand over what a link points at, nor anything reached through a link on the way.
  const SafeFs::Parent p = SafeFs::openParent(QFile::encodeName(clean).toStdString());
  // With AT_SYMLINK_NOFOLLOW, a link at the end of the path changes its own owner. A failure is
  // only logged, and the caller is not told.
  if (!p.valid() || ::fchownat(p.dir.get(), p.name.c_str(), acc.uid, acc.gid, AT_SYMLINK_NOFOLLOW) != 0) {
    qWarning("Could not give %s to user %u", qPrintable(clean), unsigned(acc.uid));
  }
}

// The override replaces every lookup in current(), so home(), mapRootHome() and giveToUser()
// follow it until clearForTesting().
void setForTesting(const UserAccount& account) {
  QMutexLocker l(&g_lock);
  g_test = account;
}

void clearForTesting() {
  QMutexLocker l(&g_lock);
  g_test.reset();
}

}  // namespace InvokingUser
