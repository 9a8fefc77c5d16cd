#include "PrivilegeRunner.h"

#include "InvokingUser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The descriptor pkexec inherits: it marks every descriptor above 2 close-on-exec once the rights
// are granted, just before it turns into the program, so this one closes at that moment.
constexpr int kStartedFd = 3;

bool isRoot() { return ::geteuid() == 0; }

// What /proc says the process runs now: empty once it has exited (its memory goes before its
// descriptors do), the new program's arguments once pkexec has turned into it.
QByteArray commandLineOf(pid_t pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(4096);
}

// Everything left in a pipe whose writer has gone (pkexec has exited), at most 64 KiB.
QByteArray readAll(int fd) {
  QByteArray out;
  char buf[4096];
  while (out.size() < 65536) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
    if (n > 0) out.append(buf, n);
  }
  return out;
}

}  // namespace

namespace PrivilegeRunner {

QStringList guiEnvironment() {
  QStringList out;
  // XDG_CURRENT_DESKTOP lets the Uninstaller list what the user's own menu shows.
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP"}) {
    const QByteArray value = qgetenv(name);
    if (!value.isEmpty()) out << QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLocal8Bit(value);
  }
  if (!qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("XAUTHORITY")) {
    UserAccount me;
    if (InvokingUser::lookup(::getuid(), &me) && QFileInfo(me.home + "/.Xauthority").isFile())
      out << QStringLiteral("XAUTHORITY=") + me.home + "/.Xauthority";
  }
  return out;
}

bool policyStartsWithDisplay(const QString& policyFile, const QString& program) {
  QFile f(policyFile);
  if (program.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&f);
  bool inAction = false, pathMatches = false, gui = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("action")) {
      inAction = true;
      pathMatches = gui = false;
    } else if (xml.isEndElement() && xml.name() == QLatin1String("action")) {
      if (pathMatches && gui) return true;
      inAction = false;
    } else if (inAction && xml.isStartElement() && xml.name() == QLatin1String("annotate")) {
      const QString key = xml.attributes().value(QLatin1String("key")).toString();
      const QString value = xml.readElementText().trimmed();
      if (key == QLatin1String("org.freedesktop.policykit.exec.path"))
        pathMatches = value == program;
      else if (key == QLatin1String("org.freedesktop.policykit.exec.allow_gui"))
        gui = value == QLatin1String("true");
    }
  }
  return false;
}

Command command(const QString& program, const QStringList& arguments, const QStringList& environment,
                bool root) {
  if (root) return {program, arguments};
  QStringList args;
  if (!environment.isEmpty()) {
    args << QStringLiteral("env");
    if (program.contains(QLatin1Char('='))) {
      const QFileInfo info(program);
      args << QStringLiteral("-C") << info.absolutePath() << environment << QStringLiteral("./") + info.fileName();
    } else {
      args << environment << program;
    }
  } else {
    args << program;
  }
  args << arguments;
  return {QStringLiteral("pkexec"), args};
}

int startDetached(const QString& program, const QStringList& arguments, const QStringList& environment,
                  QString* pkexecMessage) {
  if (pkexecMessage) pkexecMessage->clear();
  const QFileInfo target(program);
  if (!target.isFile() || !target.isExecutable()) return kNotStarted;
  if (isRoot()) return QProcess::startDetached(program, arguments) ? 0 : kNotStarted;

  const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
  if (pkexec.isEmpty()) return kNotStarted;
  const Command cmd = command(program, arguments, environment, false);
  std::vector<QByteArray> storage;
  storage.push_back(QFile::encodeName(pkexec));
  for (const QString& a : cmd.arguments) storage.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return kNotStarted;
  // pkexec's error output, read to tell why it refused.
  int errFds[2] = {-1, -1};
  if (pkexecMessage && ::pipe2(errFds, O_CLOEXEC) != 0) errFds[0] = errFds[1] = -1;
  const auto closeErr = [&errFds] {
    for (int& fd : errFds)
      if (fd >= 0) ::close(fd), fd = -1;
  };
  // Ctrl+C (or the quit key) at pkexec's password prompt in a terminal reaches the whole foreground
  // group; it is pkexec's to die of, while this process stays to say that the prompt was left.
  // pkexec gets back what this process had, so a start from a background job still ignores them.
  // A prompt that dies with echo off would leave the terminal so: its settings are put back.
  struct sigaction ignore {}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  const auto restoreSignals = [&] {
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
  };
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios ttyBefore{};
  const bool ttyKnown = tty >= 0 && ::tcgetattr(tty, &ttyBefore) == 0;
  const auto finish = [&](int status) {
    // Only from the foreground: a background job that set the terminal would be stopped for it.
    if (status == kInterrupted && ttyKnown && ::tcgetpgrp(tty) == ::getpgrp()) ::tcsetattr(tty, TCSANOW, &ttyBefore);
    if (tty >= 0) ::close(tty);
    restoreSignals();
    return status;
  };
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    closeErr();
    return finish(kNotStarted);
  }
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    if (errFds[1] >= 0) ::dup2(errFds[1], STDERR_FILENO);
    if (fds[1] == kStartedFd)
      ::fcntl(kStartedFd, F_SETFD, 0);
    else
      ::dup2(fds[1], kStartedFd);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (errFds[1] >= 0) ::close(errFds[1]), errFds[1] = -1;
  char ch;
  while (true) {
    const ssize_t n = ::read(fds[0], &ch, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(fds[0]);

  // The descriptor closes both when pkexec becomes the program and when it exits. An exiting
  // process is reaped within moments; a new program shows its arguments once its loader has set
  // them up (reading too early gives nothing), so wait briefly for either.
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (errFds[0] >= 0) *pkexecMessage = QString::fromLocal8Bit(readAll(errFds[0])).trimmed();
      closeErr();
      if (!WIFEXITED(status)) return finish(kInterrupted);
      // pkexec hands on the program's own status: 0 means the program ran (and has already ended).
      return finish(WEXITSTATUS(status));
    }
    if (r < 0 && errno != EINTR) {
      closeErr();
      return finish(kNotStarted);
    }
    if (!commandLineOf(pid).isEmpty()) break;
    ::usleep(10000);
  }
  if (errFds[0] >= 0) {
    // The program runs and writes its errors into the pipe: a helper passes them on to this
    // process's own error output for as long as the program keeps the pipe open.
    const pid_t relay = ::fork();
    if (relay == 0) {
      restoreSignals();
      if (tty >= 0) ::close(tty);
      char buf[4096];
      while (true) {
        const ssize_t n = ::read(errFds[0], buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
        for (ssize_t done = 0; n > 0 && done < n;) {
          const ssize_t w = ::write(STDERR_FILENO, buf + done, size_t(n - done));
          if (w < 0 && errno != EINTR) ::_exit(0);
          if (w > 0) done += w;
        }
      }
      ::_exit(0);
    }
    closeErr();
  }
  // The program runs; reap it whenever it ends so that a long-lived caller keeps no zombie.
  std::thread([pid] {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return finish(0);
}

CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) {
  const Command cmd = command(program, arguments, {}, isRoot());
  const QString exe = isRoot() ? cmd.program : QStandardPaths::findExecutable(cmd.program);
  if (exe.isEmpty()) {
    CommandResult none;
    none.command = cmd.program + QLatin1Char(' ') + cmd.arguments.join(QLatin1Char(' '));
    return none;
  }
  return CommandRunner::run(exe, cmd.arguments, {}, timeoutMs);
}

}  // namespace PrivilegeRunner
