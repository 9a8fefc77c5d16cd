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
