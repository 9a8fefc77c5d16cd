/*
 * Finds the network module (a path set by tests, else a fixed file beside the executable) and
 * checks the file and its folder with lstat. Only then does it load the module and call its
 * exported factory. Each failure is logged and yields null.
 */
#include "NetAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Guards g_override, which may be set and read from different threads.
QMutex g_lock;
QString g_override;

// Not a link, regular or a folder as asked, and for root: root's own and writable by root alone.
bool safeObject(const QByteArray& p, bool folder, QString* why) {
  struct stat st {};
  if (::lstat(p.constData(), &st) != 0) {
    if (why) *why = QStringLiteral("%1 is missing").arg(QFile::decodeName(p));
    return false;
  }
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
    if (why) *why = QStringLiteral("%1 is not a %2").arg(QFile::decodeName(p), folder ? "folder" : "regular file");
    return false;
  }
  // Only an effective root demands root's ownership and no group or other write access; for other
  // users the type check is all.
  if (::geteuid() == 0 && (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
    if (why) *why = QStringLiteral("%1 is not root's alone").arg(QFile::decodeName(p));
    return false;
  }
  return true;
}
}  // namespace

namespace NetModule {

QString path() {
  {
    QMutexLocker l(&g_lock);
    if (!g_override.isEmpty()) return g_override;
  }
  return QCoreApplication::applicationDirPath() + QStringLiteral("/libzq-orvelle-net.so");
}

void setPathForTesting(const QString& p) {
  QMutexLocker l(&g_lock);
  g_override = p;
}

bool trusted(const QString& p, QString* why) {
  const QByteArray file = QFile::encodeName(p);
  // Example: /opt/app/bin/x.so checks that file, then /opt/app/bin as a folder.
  return safeObject(file, false, why) && safeObject(QFile::encodeName(QFileInfo(p).absolutePath()), true, why);
}

std::unique_ptr<NetAccess> create() {
  const QString p = path();
  QString why;
  if (!trusted(p, &why)) {
    qWarning("the network module is not loaded: %s", qUtf8Printable(why));
    return nullptr;
  }
  // Stays loaded: its code serves every access made from it.
  QLibrary lib(p);
  // resolve loads the library; a missing file or symbol gives null.
  const auto make = reinterpret_cast<OrvelleNetAccessFn>(lib.resolve(ORVELLE_NET_ACCESS_SYMBOL));
  if (!make) {
    qWarning("the network module is not loaded: %s", qUtf8Printable(lib.errorString()));
    return nullptr;
  }
  return std::unique_ptr<NetAccess>(make());
}

}  // namespace NetModule
