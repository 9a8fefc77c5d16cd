#include "ProfileLock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The number after the last separator of a lock link's text; 0 when there is none.
pid_t pidAfter(const QByteArray& text, char separator, QByteArray* before) {
  const qsizetype at = text.lastIndexOf(separator);
  if (at < 0) return 0;
  QByteArray number = text.mid(at + 1);
  if (number.startsWith('+')) number.remove(0, 1);
  bool ok = false;
  const long pid = number.toLong(&ok);
  if (!ok || pid <= 0 || pid > 0x3fffffff) return 0;
  if (before) *before = text.left(at);
  return pid_t(pid);
}

}  // namespace

bool ProfileLock::processLives(pid_t pid) {
  if (pid <= 0) return false;
  // EPERM: it lives, as another user's process.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // A process that has ended but is not yet reaped holds nothing any more.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.read(4096);
  const qsizetype end = line.lastIndexOf(')');
  return end < 0 || line.mid(end + 2, 1) != "Z";
}

bool ProfileLock::isBrowserBinary(const QString& fileName) {
  static const QStringList names = {"chrome", "chromium", "chromium-browser", "google-chrome",
                                    "google-chrome-stable", "google-chrome-beta", "google-chrome-unstable",
                                    "opera", "opera-beta", "opera-developer", "firefox", "firefox-esr",
                                    "firefox-bin"};
  return names.contains(fileName);
}

bool ProfileLock::isBrowserProcess(pid_t pid) {
  if (!processLives(pid)) return false;
  char target[4096];
  const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
  const ssize_t n = ::readlink(exe.constData(), target, sizeof target - 1);
  if (n < 0) return errno == EACCES || errno == EPERM;
  QByteArray path(target, qsizetype(n));
  // A browser updated while it runs still runs the binary that was replaced.
  if (path.endsWith(" (deleted)")) path.chop(10);
  return isBrowserBinary(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)));
}

QString ProfileLock::hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return QString::fromLocal8Bit(name);
}

bool ProfileLock::isThisMachine(const QString& address) {
  in_addr given{};
  if (::inet_pton(AF_INET, address.toLatin1().constData(), &given) != 1) return false;
  // Firefox writes the loopback address when its machine's name resolves to nothing.
  if ((ntohl(given.s_addr) >> 24) == 127) return true;
  const QByteArray host = hostName().toLocal8Bit();
  if (host.isEmpty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0) return false;
  bool mine = false;
  for (const addrinfo* a = found; a && !mine; a = a->ai_next)
    mine = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr == given.s_addr;
  ::freeaddrinfo(found);
  return mine;
}

bool ProfileLock::socketAnswers(const QByteArray& path, const QString& folder) {
  if (path.isEmpty()) return false;
  const QByteArray full = path.startsWith('/') ? path : QFile::encodeName(folder) + "/" + path;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (size_t(full.size()) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, full.constData(), size_t(full.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  // EAGAIN: a listener whose queue is full is a listener all the same. What was connected to
  // reads an empty message and drops it.
  const bool answers = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(fd);
  return answers;
}

bool ProfileLock::holdsFolder(pid_t pid, const QString& folder) {
  if (pid <= 0 || folder.isEmpty()) return false;
  const QString clean = QDir::cleanPath(folder);
  const auto names = [&](const QByteArray& value) {
    return !value.isEmpty() && QDir::cleanPath(QFile::decodeName(value)) == clean;
  };
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (cmdline.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> args = cmdline.read(1 << 20).split('\0');
    for (qsizetype i = 0; i < args.size(); ++i)
      for (const QByteArray& flag : {QByteArray("--user-data-dir"), QByteArray("-user-data-dir"), QByteArray("--profile"),
                                    QByteArray("-profile")}) {
        if (args[i] == flag && i + 1 < args.size() && names(args[i + 1])) return true;
        if (args[i].startsWith(flag + "=") && names(args[i].mid(flag.size() + 1))) return true;
      }
  }
  return hasOpenBelow(pid, clean);
}

bool ProfileLock::hasOpenBelow(pid_t pid, const QString& folder) {
  const QByteArray fdFolder = "/proc/" + QByteArray::number(pid) + "/fd";
  const QByteArray prefix = QFile::encodeName(QDir::cleanPath(folder));
  QDirIterator it(QFile::decodeName(fdFolder), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QByteArray fd = QFile::encodeName(it.next());
    char target[4096];
    const ssize_t n = ::readlink(fd.constData(), target, sizeof target - 1);
    if (n <= 0) continue;
    const QByteArray open(target, qsizetype(n));
    if (open == prefix || open.startsWith(prefix + "/")) return true;
  }
  return false;
}

pid_t ProfileLock::processHolding(const QString& folder) {
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    bool number = false;
    const pid_t pid = pid_t(it.fileName().toInt(&number));
    if (number && pid > 0 && pid != ::getpid() && hasOpenBelow(pid, folder)) return pid;
  }
  return 0;
}

ProfileLock::State ProfileLock::chromiumLockSays(const QByteArray& lockText, const std::optional<QByteArray>& socketTarget,
                                                 const QString& folder, const QString& lockPath) {
  State s;
  s.lockPath = lockPath;
  QByteArray host;
  const pid_t pid = pidAfter(lockText, '-', &host);
  // Chromium itself refuses a profile another computer's browser holds; one it cannot read says
  // nothing that proves it stale.
  if (pid <= 0 || QString::fromLocal8Bit(host) != hostName()) {
    s.held = true;
    return s;
  }
  if (isBrowserProcess(pid) && holdsFolder(pid, folder)) {
    s.held = true;
    s.pid = pid;
    return s;
  }
  // The number may be another pid namespace's (a browser in a sandbox or a container): the
  // browser that runs there answers on its socket, or has files of the folder open.
  s.held = (socketTarget && socketAnswers(*socketTarget, folder)) || processHolding(folder) > 0;
  return s;
}

ProfileLock::State ProfileLock::firefox(const ProfileFiles& files, const QString& profile) {
  State s;
  if (profile.isEmpty()) return s;
  const QString parentLock = QDir::cleanPath(profile + "/.parentlock");
  const QString link = QDir::cleanPath(profile + "/lock");
  pid_t holder = 0;
  if (files.isWriteLocked(parentLock, &holder)) {
    s.held = true;
    s.pid = holder;
    s.lockPath = parentLock;
  }
  const std::optional<QByteArray> target = files.linkTarget(link);
  if (s.held || !target) return s;
  // With "+" the write lock above decided already: it is free, so the link is left over.
  if (target->contains(":+")) return s;
  QByteArray address;
  const pid_t pid = pidAfter(*target, ':', &address);
  if (pid <= 0 || !isThisMachine(QString::fromLatin1(address))) {
    s.held = true;
    s.lockPath = link;
  } else if (isBrowserProcess(pid) && holdsFolder(pid, profile)) {
    s.held = true;
    s.pid = pid;
    s.lockPath = link;
  }
  return s;
}

ProfileLock::State ProfileLock::chromium(const ProfileFiles& files, const QString& profile) {
  if (profile.isEmpty()) return {};
  const QString clean = QDir::cleanPath(profile);
  for (const QString& folder : {clean, clean.section('/', 0, -2)}) {
    const QString link = folder + "/SingletonLock";
    const std::optional<QByteArray> target = files.linkTarget(link);
    if (!target) continue;
    const State s = chromiumLockSays(*target, files.linkTarget(folder + "/SingletonSocket"), folder, link);
    return s.held ? s : State{};
  }
  return {};
}
