#include "SingleInstance.h"

#include <QDir>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const char kSocket[] = "instance.sock";
const char kLock[] = "instance.lock";

// The socket's address, false when the path does not fit one.
bool addressOf(const QString& path, sockaddr_un& addr) {
  const QByteArray p = QFile::encodeName(path);
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (size_t(p.size()) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
  return true;
}
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) ::close(listenFd_);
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
  ::unlinkat(dirFd_, kSocket, 0);
  sockaddr_un addr {};
  if (!addressOf(dir_ + "/" + kSocket, addr)) {
    error_ = QStringLiteral("the path of %1 is too long for a socket").arg(dir_);
    return true;
  }
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::fchmodat(dirFd_, kSocket, 0600, 0) != 0 || ::listen(listenFd_, 8) != 0) {
    error_ = QStringLiteral("cannot listen in %1: %2").arg(dir_, QString::fromLocal8Bit(std::strerror(errno)));
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return true;
  }
  auto* notifier = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptWaiting);
  return true;
}

// Each copy that asks says "raise" and waits until we hang up.
void SingleInstance::acceptWaiting() {
  for (;;) {
    const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno == EINTR) continue;
      return;
    }
    auto* reader = new QSocketNotifier(c, QSocketNotifier::Read, this);
    connect(reader, &QSocketNotifier::activated, this, [this, reader, c] {
      char buf[16];
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n >= 5 && std::memcmp(buf, "raise", 5) == 0) Q_EMIT raiseRequested();
      reader->setEnabled(false);
      reader->deleteLater();
      ::close(c);
    });
  }
}

bool SingleInstance::raiseRunningInstance() {
  if (!openDir()) return false;
  sockaddr_un addr {};
  if (!addressOf(dir_ + "/" + kSocket, addr)) return false;
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const timeval limit{2, 0};
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const char msg[] = "raise\n";
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(s, msg, sizeof msg - 1, MSG_NOSIGNAL) == ssize_t(sizeof msg - 1);
  if (ok) {
    // Until the running copy hangs up, a second at most.
    pollfd p{s, POLLIN, 0};
    while (::poll(&p, 1, 1000) < 0 && errno == EINTR) {
    }
  }
  ::close(s);
  return ok;
}
