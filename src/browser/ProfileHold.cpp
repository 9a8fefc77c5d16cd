/*
 * Keeps a browser profile folder locked against browsers while this process works on it. For
 * Firefox this is an open-file-description write lock on .parentlock; for Chromium it is a
 * SingletonLock link naming host and pid, plus a socket and a cookie. A process-wide registry maps
 * each cleaned folder to a weak pointer, so a second request for a folder still held returns the
 * same hold. For Chromium a server thread listens on a socket in a private temporary folder and
 * tells each browser that connects, after a wait, to start as usual. The destructor removes the
 * links, wakes the thread through an eventfd and joins it, all with the user's rights through
 * SafeFs::runAs.
 */
#include "ProfileHold.h"

#include "ProfileLock.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The registry and its mutex are function statics, made on first use; every access to the registry
// takes this mutex.
std::mutex& registryLock() {
  static std::mutex m;
  return m;
}
QMap<QString, std::weak_ptr<ProfileHold>>& registry() {
  static QMap<QString, std::weak_ptr<ProfileHold>> holds;
  return holds;
}
// A hook called from the server thread each time a browser connects; it stays empty unless
// setOnAskedForTesting sets it.
std::function<void()>& onAsked() {
  static std::function<void()> f;
  return f;
}

// A target that fills the whole 4096-byte buffer may be cut off, so it is treated as unreadable.
std::optional<QByteArray> linkAt(int dirFd, const char* name) {
  char buf[4096];
  const ssize_t n = ::readlinkat(dirFd, name, buf, sizeof buf);
  if (n < 0 || size_t(n) >= sizeof buf) return std::nullopt;
  return QByteArray(buf, qsizetype(n));
}

// Removes the link name in dirFd if it still says text.
void removeLinkSaying(int dirFd, const char* name, const QByteArray& text) {
  // The unlink happens only on a match, so a lock another browser wrote in place of the one read
  // stays.
  if (linkAt(dirFd, name) == text) ::unlinkat(dirFd, name, 0);
}

constexpr char kLock[] = "SingletonLock";
constexpr char kSocket[] = "SingletonSocket";
constexpr char kCookie[] = "SingletonCookie";

}  // namespace

void ProfileHold::setOnAskedForTesting(std::function<void()> f) { onAsked() = std::move(f); }

bool ProfileHold::heldHere(const QString& folder) {
  std::lock_guard<std::mutex> l(registryLock());
  const auto it = registry().constFind(QDir::cleanPath(folder));
  // An entry whose hold has already expired counts as not held.
  return it != registry().constEnd() && !it->expired();
}

std::shared_ptr<ProfileHold> ProfileHold::registered(const QString& folder) {
  std::lock_guard<std::mutex> l(registryLock());
  // A folder not in the map gives an empty weak pointer, and lock() then gives null.
  return registry().value(folder).lock();
}

void ProfileHold::enroll(const std::shared_ptr<ProfileHold>& hold) {
  std::lock_guard<std::mutex> l(registryLock());
  // insert replaces any expired entry left for the same folder.
  registry().insert(hold->folder_, hold);
}

std::shared_ptr<ProfileHold> ProfileHold::firefox(const ProfileFiles& files, const QString& profile,
                                                  const SafeFs::UserRights& user, Refusal* refusal) {
  const QString folder = QDir::cleanPath(profile);
  // A live hold for this folder is handed back rather than locking it twice.
  if (std::shared_ptr<ProfileHold> ours = registered(folder)) return ours;
  std::shared_ptr<ProfileHold> hold(new ProfileHold(folder, user));
  // Each failure inside the lambda fills refusal, and the test after it reads why, so the caller's
  // refusal has to start empty.
  const bool ran = SafeFs::runAs(user, [&] {
    std::optional<ProfileFiles::Anchor> a = files.anchor(folder + "/.parentlock");
    if (!a || a->dirFd() < 0) {
      *refusal = {QStringLiteral("%1 cannot be opened to lock it").arg(folder), false};
      return;
    }
    // A duplicate of the folder descriptor is kept, because the Anchor closes its own and the
    // destructor still needs the folder.
    hold->dirFd_ = ::fcntl(a->dirFd(), F_DUPFD_CLOEXEC, 0);
    int fd = ::openat(a->dirFd(), ".parentlock", O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      // Firefox makes it on its first start and never removes it; made here, it goes again.
      fd = ::openat(a->dirFd(), ".parentlock", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      // Recording creation lets the destructor remove only a lock file this hold made.
      hold->madeLockFile_ = fd >= 0;
    }
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      *refusal = {QStringLiteral("%1/.parentlock cannot be locked: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))),
                  false};
      return;
    }
    // Stored before locking so that the destructor closes it even when the lock fails.
    hold->lockFd_ = fd;
    hold->lockFileSeen_ = st;
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: a conflicting lock, even one on another descriptor of this
    // process, fails it, and that is refused as in use (second value true).
    if (::fcntl(fd, F_OFD_SETLK, &lk) != 0) {
      *refusal = {QStringLiteral("its profile is in use by a running program: %1/.parentlock is held").arg(folder), true};
      return;
    }
  });
  if (!ran) *refusal = {QStringLiteral("the user's file-system rights could not be taken"), false};
  if (!refusal->why.isEmpty()) return nullptr;  // the destructor closes what was opened
  enroll(hold);
  return hold;
}

std::shared_ptr<ProfileHold> ProfileHold::chromium(const ProfileFiles& files, const QString& dataFolder,
                                                   const SafeFs::UserRights& user, Refusal* refusal) {
  const QString folder = QDir::cleanPath(dataFolder);
  if (std::shared_ptr<ProfileHold> ours = registered(folder)) return ours;
  std::shared_ptr<ProfileHold> hold(new ProfileHold(folder, user));
  const bool ran = SafeFs::runAs(user, [&] {
    // Anchoring SingletonLock gives the data folder's descriptor.
    std::optional<ProfileFiles::Anchor> a = files.anchor(folder + "/" + kLock);
    if (!a || a->dirFd() < 0) {
      // No data folder: no browser has a profile there to start with.
      *refusal = {QStringLiteral("%1 cannot be opened to lock it").arg(folder), false};
      return;
    }
    const int dirFd = a->dirFd();
    // Only a lock proven stale goes (left by a browser that ended, naming a process that is no
    // browser of this folder, and whose socket answers nobody), with the socket and cookie links
    // of that browser; any other lock stays as it is, its browser's.
    if (const std::optional<QByteArray> old = linkAt(dirFd, kLock)) {
      // chromiumLockSays judges the old lock text together with the socket link; a lock it calls
      // held refuses the hold.
      const ProfileLock::State s =
          ProfileLock::chromiumLockSays(*old, linkAt(dirFd, kSocket), folder, folder + "/" + kLock);
      if (s.held) {
        const QString by = s.pid > 0 ? QStringLiteral(" (process %1)").arg(s.pid) : QString();
        *refusal = {QStringLiteral("its profile is in use by a running program%1: %2/%3 is held")
                        .arg(by, folder, QLatin1String(kLock)),
                    true};
        return;
      }
      removeLinkSaying(dirFd, kLock, *old);
    }
    // The lock text is host, a dash and this pid; host "box" and pid 4242 give "box-4242".
    hold->lockText_ = (ProfileLock::hostName() + "-" + QString::number(::getpid())).toLocal8Bit();
    // symlinkat fails with EEXIST when another browser made its lock after the removal above; that
    // race counts as in use.
    if (::symlinkat(hold->lockText_.constData(), dirFd, kLock) != 0) {
      hold->lockText_.clear();
      const bool raced = errno == EEXIST;
      *refusal = {raced ? QStringLiteral("its profile is in use by a running program: %1/%2 is held").arg(folder, QLatin1String(kLock))
                        : QStringLiteral("%1/%2 cannot be made: %3")
                              .arg(folder, QLatin1String(kLock), QString::fromLocal8Bit(std::strerror(errno))),
                  raced};
      return;
    }
    // The folder descriptor is kept only once the lock is ours; the destructor also checks
    // lockText_ before removing links.
    hold->dirFd_ = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    // What a browser that ended left of its socket is no longer anyone's, now the lock is ours.
    for (const char* name : {kSocket, kCookie})
      if (const std::optional<QByteArray> old = linkAt(dirFd, name)) removeLinkSaying(dirFd, name, *old);
    // A socket failure does not refuse the hold, because the lock alone keeps a browser out.
    Refusal noSocket;
    if (!hold->listen(dirFd, &noSocket))
      qWarning("Browser Cleaner: %s; a browser started now finds only the lock", qUtf8Printable(noSocket.why));
  });
  if (!ran) *refusal = {QStringLiteral("the user's file-system rights could not be taken"), false};
  if (!refusal->why.isEmpty()) return nullptr;
  enroll(hold);
  return hold;
}

namespace {
// TMPDIR is used only when it is an absolute path; otherwise /tmp.
QByteArray temporaryFolder() {
  QByteArray base = qgetenv("TMPDIR");
  if (base.isEmpty() || !base.startsWith('/')) base = "/tmp";
  return base;
}
constexpr char kPrivatePrefix[] = ".orvelle-browser-";
}  // namespace

void ProfileHold::removeLeftovers() {
  // Runs once per process: only the first caller's exchange sees false.
  static std::atomic_bool done{false};
  if (!done.exchange(true)) removeLeftoversNow();
}

int ProfileHold::removeLeftoversNow() {
  int removed = 0;
  const QByteArray base = temporaryFolder();
  const int baseFd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return 0;
  // fdopendir gets a duplicate, since closedir closes it while baseFd stays open for the openat
  // calls below.
  DIR* d = ::fdopendir(::fcntl(baseFd, F_DUPFD_CLOEXEC, 0));
  QList<QByteArray> names;
  if (d) {
    while (const dirent* e = ::readdir(d))
      if (std::strncmp(e->d_name, kPrivatePrefix, sizeof kPrivatePrefix - 1) == 0) names << QByteArray(e->d_name);
    ::closedir(d);
  }
  for (const QByteArray& name : std::as_const(names)) {
    const int fd = ::openat(baseFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only the caller's own (the kernel's rights decide the rest), and only one nobody answers on
    // that has stood a while: another cleaner's is bound to its socket right after it is made.
    if (::fstat(fd, &st) == 0 && st.st_uid == uid_t(::setfsuid(uid_t(-1))) && st.st_mtime + 60 < ::time(nullptr) &&
        !ProfileLock::socketAnswers(base + "/" + name + "/" + kSocket, QString())) {
      ::unlinkat(fd, kSocket, 0);
      ::unlinkat(fd, kCookie, 0);
      // AT_REMOVEDIR succeeds only when the folder is empty after the two unlinks, and only then
      // is the folder counted.
      if (::unlinkat(baseFd, name.constData(), AT_REMOVEDIR) == 0) ++removed;
    }
    ::close(fd);
  }
  ::close(baseFd);
  return removed;
}

bool ProfileHold::listen(int dirFd, Refusal* refusal) {
  removeLeftovers();
  const QByteArray base = temporaryFolder();
  // mkdtemp replaces the XXXXXX and creates the folder with mode 0700.
  QByteArray dir = base + "/" + kPrivatePrefix + "XXXXXX";
  if (!::mkdtemp(dir.data())) {
    refusal->why = QStringLiteral("no private folder for the socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  // Set at once so that the destructor removes the folder even if a later step fails.
  socketDir_ = dir;
  const QByteArray socketPath = dir + "/" + kSocket;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must keep a terminating zero, so a path as long as the field is refused.
  if (size_t(socketPath.size()) >= sizeof addr.sun_path) {
    refusal->why = QStringLiteral("the socket's path is too long");
    return false;
  }
  std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The cookie is a random 64-bit number written in decimal.
  cookie_ = QByteArray::number(QRandomGenerator::system()->generate64());
  const QByteArray remoteCookie = dir + "/" + kCookie;
  // Order: bind, listen, the cookie link in the private folder, then the SingletonSocket and
  // SingletonCookie links in the data folder. Whatever was made before a failure is left for the
  // destructor to remove.
  if (listenFd_ < 0 || wakeFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::symlink(cookie_.constData(), remoteCookie.constData()) != 0 ||
      ::symlinkat(socketPath.constData(), dirFd, kSocket) != 0 || ::symlinkat(cookie_.constData(), dirFd, kCookie) != 0) {
    refusal->why = QStringLiteral("the socket cannot be set up: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  // The thread starts last, once every descriptor it polls exists.
  server_ = std::thread([this] { serve(); });
  return true;
}

void ProfileHold::serve() {
  using Clock = std::chrono::steady_clock;
  // A connected browser and the time at which it is answered.
  struct Asker {
    int fd;
    Clock::time_point deadline;
  };
  std::vector<Asker> askers;
  auto answer = [](int fd) {
    // "Start as usual": the browser then takes the lock itself, or finds it still taken.
    ::send(fd, "SHUTDOWN", 8, MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  };
  for (bool stop = false; !stop;) {
    // Slot 0 is the eventfd, slot 1 the listening socket, then one slot per waiting browser.
    std::vector<pollfd> fds = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    // With no browser waiting, poll waits without limit (-1); otherwise until the nearest
    // deadline, clamped at 0. Example: 300 and 120 ms left give 120.
    int timeout = -1;
    const Clock::time_point now = Clock::now();
    for (const Asker& a : askers) {
      fds.push_back({a.fd, POLLIN, 0});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(a.deadline - now).count();
      timeout = timeout < 0 ? int(std::max<long long>(left, 0)) : std::min(timeout, int(std::max<long long>(left, 0)));
    }
    // EINTR simply goes round again; any other poll error ends the loop, and the remaining
    // browsers are answered.
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    // Any event on the eventfd, written by the destructor, ends the loop after this round.
    stop = fds[0].revents != 0;
    if (fds[1].revents & POLLIN) {
      const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c >= 0) {
        askers.push_back({c, Clock::now() + std::chrono::milliseconds(kPatienceMs)});
        ++asked_;
        if (onAsked()) onAsked()();
      }
    }
    // What the browser says (its command line) is read and dropped.
    for (size_t i = 2; i < fds.size(); ++i)
      if (fds[i].revents & POLLIN) {
        char buf[4096];
        // The sockets are non-blocking, so reading ends at end of data, at EOF or on EAGAIN.
        while (::read(fds[i].fd, buf, sizeof buf) > 0) {
        }
      }
    const Clock::time_point later = Clock::now();
    std::vector<Asker> waiting;
    for (const Asker& a : askers) {
      // A browser whose deadline has passed is answered and its connection closed; the others wait
      // another round.
      if (a.deadline <= later) answer(a.fd);
      else waiting.push_back(a);
    }
    askers.swap(waiting);
  }
  // On stopping, every browser still waiting is answered at once.
  for (const Asker& a : askers) answer(a.fd);
}

ProfileHold::~ProfileHold() {
  {
    std::lock_guard<std::mutex> l(registryLock());
    const auto it = registry().constFind(folder_);
    // The entry goes only if expired, since it may already name a newer hold for the same folder.
    if (it != registry().constEnd() && it->expired()) registry().remove(folder_);
  }
  SafeFs::runAs(user_, [&] {
    // The links first: a browser answered afterwards finds the profile free.
    if (dirFd_ >= 0 && !lockText_.isEmpty()) {
      // Each link is removed only if it still says what this hold wrote.
      removeLinkSaying(dirFd_, kSocket, socketDir_ + "/" + kSocket);
      removeLinkSaying(dirFd_, kCookie, cookie_);
      removeLinkSaying(dirFd_, kLock, lockText_);
    }
    if (server_.joinable()) {
      // Writing to the eventfd wakes the poll, and join waits until every browser has been
      // answered.
      const uint64_t one = 1;
      if (::write(wakeFd_, &one, sizeof one) != sizeof one) qWarning("Browser Cleaner: cannot stop the lock's socket");
      server_.join();
    }
    // The descriptors are closed only after the thread that polls them has ended.
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    if (!socketDir_.isEmpty()) {
      ::unlink((socketDir_ + "/" + kSocket).constData());
      ::unlink((socketDir_ + "/" + kCookie).constData());
      ::rmdir(socketDir_.constData());
    }
    if (lockFd_ >= 0) {
      struct stat now {};
      // .parentlock goes only if this hold created it and the name still refers to that same file.
      if (madeLockFile_ && dirFd_ >= 0 && ::fstatat(dirFd_, ".parentlock", &now, AT_SYMLINK_NOFOLLOW) == 0 &&
          now.st_dev == lockFileSeen_.st_dev && now.st_ino == lockFileSeen_.st_ino)
        ::unlinkat(dirFd_, ".parentlock", 0);
      ::close(lockFd_);
    }
    // Closed last, since the steps above still use it.
    if (dirFd_ >= 0) ::close(dirFd_);
  });
}
