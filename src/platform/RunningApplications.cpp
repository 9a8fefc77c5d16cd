/*
 * Lists a user's processes by scanning /proc and ends them through pidfds. Each pidfd is opened
 * before the process's status is read. list keeps a numeric /proc entry only when both user ids
 * match, the process is not ending and is not a kernel thread. It names the process from the exe
 * link, else from comm, and keeps it only if it is still running after those reads. Each
 * RunningApplication owns its descriptor and closes it on destruction. terminateAll signals every
 * process first, then waits on all of them under one shared deadline.
 */
#include "RunningApplications.h"

#include "InvokingUser.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The raw pidfd_open call; a negative result (the process has gone or cannot be opened) makes list
// skip the entry.
int pidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

bool pidfdSignal(int pidfd, int sig) { return ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0; }

// At most 4096 bytes are read; a file that cannot be opened yields an empty array, which userIds
// rejects.
QByteArray readSmall(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(4096);
}

// The real and effective user ids from the "Uid:" line of /proc/<pid>/status.
bool userIds(const QByteArray& status, uid_t* real, uid_t* effective) {
  for (const QByteArray& line : status.split('\n')) {
    if (!line.startsWith("Uid:")) continue;
    // The line holds real, effective, saved and file-system ids separated by tabs; simplified
    // turns the gaps into single spaces, so "Uid:\t1000\t0\t0\t0" gives real 1000 and effective 0.
    const QList<QByteArray> f = line.mid(4).simplified().split(' ');
    if (f.size() < 2) return false;
    bool ok1 = false, ok2 = false;
    *real = uid_t(f[0].toUInt(&ok1));
    *effective = uid_t(f[1].toUInt(&ok2));
    return ok1 && ok2;
  }
  return false;
}

// Zombies and processes being torn down are no longer applications anyone could close.
bool isEnding(const QByteArray& status) {
  // A status without a State line also counts as ending, so the process is left out.
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith("State:")) return line.contains('Z') || line.contains('X');
  return true;
}

bool isKernelThread(const QByteArray& status) {
  // Only a Kthread value of exactly "1" marks a kernel thread; a missing line means an ordinary
  // process.
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith("Kthread:")) return line.mid(8).trimmed() == "1";
  return false;
}

}  // namespace

RunningApplication::RunningApplication(pid_t pid, int pidfd, QString name, QString executablePath)
    : pid_(pid), pidfd_(pidfd), name_(std::move(name)), executablePath_(std::move(executablePath)) {}

RunningApplication::~RunningApplication() {
  if (pidfd_ >= 0) ::close(pidfd_);
}

bool RunningApplication::isRunning() const {
  // With a zero timeout, poll returns 0 only while the pidfd is not yet readable; an error return
  // also reads as not running.
  pollfd p{pidfd_, POLLIN, 0};
  // A pidfd becomes readable when its process has ended.
  return ::poll(&p, 1, 0) == 0;
}

bool RunningApplication::terminate() const { return pidfdSignal(pidfd_, SIGTERM); }

bool RunningApplication::waitForExit(int timeoutMs) const {
  pollfd p{pidfd_, POLLIN, 0};
  QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    // The remaining time is recomputed on each pass, so retries after EINTR never extend the total
    // wait beyond the deadline.
    const int left = int(qMax<qint64>(0, deadline.remainingTime()));
    const int rc = ::poll(&p, 1, left);
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

namespace RunningApplications {

QList<RunningApplicationPtr> list(uid_t uid) {
  QList<RunningApplicationPtr> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  const pid_t self = ::getpid();
  while (const dirent* de = ::readdir(proc)) {
    char* end = nullptr;
    const long n = std::strtol(de->d_name, &end, 10);
    // Names that are not wholly a positive number, such as "self", are skipped, and so is this
    // process.
    if (!end || *end != 0 || n <= 0 || pid_t(n) == self) continue;
    const pid_t pid = pid_t(n);
    // The descriptor first: what is read below belongs to this process exactly when it is still
    // running afterwards, since its number cannot be reused while it runs.
    const int fd = pidfdOpen(pid);
    if (fd < 0) continue;
    const QString dir = QStringLiteral("/proc/%1/").arg(pid);
    const QByteArray status = readSmall(dir + "status");
    uid_t real = 0, effective = 0;
    // Both ids must equal uid, so a process whose effective id differs (for example one started
    // setuid) is not listed.
    if (!userIds(status, &real, &effective) || real != uid || effective != uid || isEnding(status) ||
        isKernelThread(status)) {
      ::close(fd);
      continue;
    }
    // Empty when the exe link cannot be read; the name then falls back to the comm file.
    const QString exe = QFile::symLinkTarget(dir + "exe");
    QString name = exe.isEmpty() ? QString() : exe.mid(exe.lastIndexOf('/') + 1);
    // A replaced executable shows as "<path> (deleted)"; the program is still the same.
    if (name.endsWith(QLatin1String(" (deleted)"))) name.chop(10);
    if (name.isEmpty()) name = QString::fromLocal8Bit(readSmall(dir + "comm").trimmed());
    auto app = std::make_shared<RunningApplication>(pid, fd, name, exe);
    // Dropping app on skip closes the pidfd through its destructor.
    if (name.isEmpty() || !app->isRunning()) continue;
    out.append(app);
  }
  ::closedir(proc);
  return out;
}

QList<RunningApplicationPtr> ofInvokingUser() { return list(InvokingUser::current().uid); }

bool terminateAll(const QList<RunningApplicationPtr>& apps, int timeoutMs) {
  // All signals go out before any waiting, so the processes end side by side; a failed signal only
  // warns, and the wait below still reports it.
  for (const RunningApplicationPtr& a : apps)
    if (a->isRunning() && !a->terminate()) qWarning("Could not signal process %d", int(a->processIdentifier()));
  QDeadlineTimer deadline(timeoutMs);
  bool all = true;
  for (const RunningApplicationPtr& a : apps)
    all = a->waitForExit(int(qMax<qint64>(0, deadline.remainingTime()))) && all;
  return all;
}

}  // namespace RunningApplications
