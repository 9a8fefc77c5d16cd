#include "ProfileLock.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netdb.h>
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
  QByteArray address;
  const pid_t pid = pidAfter(*target, ':', &address);
  if (pid > 0 && !target->contains(":+") && isThisMachine(QString::fromLatin1(address)) && isBrowserProcess(pid)) {
    s.held = true;
    s.pid = pid;
    s.lockPath = link;
  }
  return s;
}

ProfileLock::State ProfileLock::chromium(const ProfileFiles& files, const QString& profile) {
  State s;
  if (profile.isEmpty()) return s;
  const QString clean = QDir::cleanPath(profile);
  for (const QString& folder : {clean, clean.section('/', 0, -2)}) {
    const QString link = folder + "/SingletonLock";
    const std::optional<QByteArray> target = files.linkTarget(link);
    if (!target) continue;
    QByteArray host;
    const pid_t pid = pidAfter(*target, '-', &host);
    if (pid > 0 && QString::fromLocal8Bit(host) == hostName() && isBrowserProcess(pid)) {
      s.held = true;
      s.pid = pid;
      s.lockPath = link;
    }
    return s;
  }
  return s;
}
