#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kSocket[] = "instance.sock";
const char kLock[] = "instance.lock";
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
  if (dirFd_ >= 0) ::close(dirFd_);
}

QString SingleInstance::runtimeDir() {
  const QByteArray env = qgetenv("ZQ_ORVELLE_RUNTIME_DIR");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  if (geteuid() == 0) return QStringLiteral("/run/zq-orvelle");
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  if (!xdg.isEmpty()) return QString::fromLocal8Bit(xdg) + "/zq-orvelle";
  return QStringLiteral("/tmp/zq-orvelle-%1").arg(geteuid());
}

int SingleInstance::openPrivateFolder(const QString& dir, QString* why) {
  const QByteArray path = QFile::encodeName(dir);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    if (why) *why = QStringLiteral("%1 cannot be created: %2").arg(dir, QString::fromLocal8Bit(strerror(errno)));
    return -1;
  }
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    struct stat lst {};
    const bool link = ::lstat(path.constData(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if (why)
      *why = link ? QStringLiteral("%1 is a symbolic link").arg(dir)
                  : QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(strerror(e)));
    return -1;
  }
  struct stat st {};
  QString problem;
  if (::fstat(fd, &st) != 0)
    problem = QStringLiteral("%1 cannot be examined").arg(dir);
  else if (st.st_uid != ::geteuid())
    problem = QStringLiteral("%1 belongs to another user (uid %2)").arg(dir).arg(st.st_uid);
  else if ((st.st_mode & 022) != 0)
    problem = QStringLiteral("%1 may be written by others (mode %2)").arg(dir, QString::number(st.st_mode & 07777, 8));
  // Our own folder that only we could write into (an earlier version made it 755): nothing in it
  // came from anyone else, so it is made private and used.
  else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
    problem = QStringLiteral("%1 cannot be made private").arg(dir);
  if (!problem.isEmpty()) {
    ::close(fd);
    if (why) *why = problem;
    return -1;
  }
  return fd;
}

// The folder must be a real folder of ours that nobody else can write, or a local user could
// plant the lock or the socket.
bool SingleInstance::openDir() {
  if (dirFd_ >= 0) return true;
  dir_ = runtimeDir();
  QString why;
  const int fd = openPrivateFolder(dir_, &why);
  if (fd < 0) {
    error_ = QStringLiteral("The runtime folder cannot be used: %1.").arg(why);
    return false;
  }
  dirFd_ = fd;
  return true;
}

bool SingleInstance::acquire() {
  // Without a folder the lock can be trusted in, a second copy could run beside this one: refused.
  if (!openDir()) {
    refused_ = true;
    return false;
  }
  lockFd_ = ::openat(dirFd_, kLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat lst {};
  if (lockFd_ < 0 || ::fstat(lockFd_, &lst) != 0 || !S_ISREG(lst.st_mode)) {
    error_ = QStringLiteral("The runtime folder cannot be used: %1/%2 is not a regular file.").arg(dir_, kLock);
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    refused_ = true;
    return false;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  // Holding the lock, any socket left behind is stale.
  const QString socketPath = dir_ + "/" + kSocket;
  QLocalServer::removeServer(socketPath);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath)) {
    error_ = server_->errorString();
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (s->readAll().startsWith("raise")) Q_EMIT raiseRequested();
        s->disconnectFromServer();
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return true;
}

bool SingleInstance::raiseRunningInstance() {
  if (!openDir()) return false;
  QLocalSocket s;
  s.connectToServer(dir_ + "/" + kSocket);
  if (!s.waitForConnected(2000)) return false;
  s.write("raise\n");
  const bool ok = s.waitForBytesWritten(2000);
  s.waitForDisconnected(1000);
  return ok;
}
