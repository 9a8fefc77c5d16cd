#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

#include <cerrno>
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

// The folder must be a real folder of ours that nobody else can write, or a local user could
// plant the lock or the socket.
bool SingleInstance::openDir() {
  if (dirFd_ >= 0) return true;
  dir_ = runtimeDir();
  const QByteArray path = QFile::encodeName(dir_);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    error_ = QStringLiteral("cannot create %1").arg(dir_);
    return false;
  }
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    if (fd >= 0) ::close(fd);
    error_ = QStringLiteral("%1 is not a private folder").arg(dir_);
    return false;
  }
  dirFd_ = fd;
  return true;
}

bool SingleInstance::acquire() {
  if (!openDir()) return true;  // without a safe folder, run rather than refuse to start
  lockFd_ = ::openat(dirFd_, kLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return true;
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
