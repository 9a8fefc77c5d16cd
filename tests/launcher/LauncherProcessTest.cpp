// The real launcher as a child process, in a bundle of its own. As root it starts the application
// directly; as an ordinary user (nobody) it goes through pkexec, which is the one thing played
// back here: a stand-in in PATH that records what it was asked and then grants or refuses, and
// that lets go of the launcher's descriptors when it turns into the program, as pkexec does.
#include "Plist.h"
#include "XvfbDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

template <typename Pred>
bool waitFor(Pred pred, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(10);
  }
  return true;
}

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) return false;
  f.close();
  return f.setPermissions(perms);
}

const QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions kShared = kExec | QFile::WriteGroup | QFile::WriteOther;

// An outer bundle with a copy of the real launcher, an application that records how it was
// started and then waits to be released, and the shipped settings file.
struct Bundle {
  QTemporaryDir dir;
  QString root, outer, innerMacOS, resources, settings, app, out;

  explicit Bundle(const QString& folder = "apps") {
    root = dir.path();
    QFile::setPermissions(root, kExec);
    outer = root + "/" + folder + "/ZQ Orvelle.app";
    innerMacOS = outer + "/Contents/MacOS/ZQ Orvelle.app/Contents/MacOS";
    resources = outer + "/Contents/MacOS/ZQ Orvelle.app/Contents/Resources";
    settings = resources + "/TamblewickBase.plist";
    app = innerMacOS + "/ZQ Orvelle";
    out = root + "/out";
    QDir().mkpath(innerMacOS);
    QDir().mkpath(resources);
    QDir().mkpath(out);
    QDir().mkpath(root + "/bin");
    QFile::setPermissions(out, kShared);
    QFile::copy(ORVELLE_LAUNCHER_EXE, outer + "/Contents/MacOS/launcher");
    QFile::setPermissions(outer + "/Contents/MacOS/launcher", kExec);
    QFile::copy(ORVELLE_RESOURCES_DIR "/TamblewickBase.plist", settings);
    writeFile(app,
              QString("#!/bin/sh\n"
                      "{ echo \"argc=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done\n"
                      "  echo \"uid=$(id -u)\"; echo \"display=$DISPLAY\"; echo \"pwd=$(pwd)\"; } > '%1/record.tmp'\n"
                      "mv '%1/record.tmp' '%1/record'\n"
                      "[ -e '%1/speak' ] && { sleep 0.5; echo 'the application speaks' >&2; }\n"
                      "i=0; while [ ! -e '%1/release' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n")
                  .arg(out)
                  .toUtf8(),
              kExec);
    writeFile(root + "/bin/pkexec",
              QString("#!/bin/sh\n"
                      "printf '%s\\n' \"$@\" > '%1/pkexec-args'\n"
                      // What pkexec answers when it does not start the program: dismissed, refused,
                      // or no agent to ask for the password.
                      "[ -e '%1/refuse' ] && exit 126\n"
                      "[ -e '%1/notauth' ] && { echo 'Error executing command as another user: Not authorized' >&2;"
                      " echo >&2; echo 'This incident has been reported.' >&2; exit 127; }\n"
                      "[ -e '%1/noagent' ] && { echo 'Error executing command as another user: No authentication agent"
                      " found.' >&2; exit 127; }\n"
                      "[ -e '%1/notty' ] && { echo 'Error creating textual authentication agent: Error opening current"
                      " controlling terminal for the process: No such device or address' >&2; exit 127; }\n"
                      // The password prompt in a terminal ended by a signal: pkexec itself dies on it.
                      "[ -e '%1/interrupt' ] && kill -TERM $$\n"
                      // pkexec's textual prompt in the terminal: echo off, then the password read.
                      "[ -e '%1/prompt' ] && { stty -echo; printf 'Password: '; read pw; exit 126; }\n"
                      // pkexec lets go of every descriptor it inherited when it becomes the program.
                      // Marked close-on-exec, so they close as the program starts, not before.
                      "exec perl -MFcntl -e 'for my $fd (3 .. 255) { open(my $h, \">&=\", $fd) or next; "
                      "fcntl($h, F_SETFD, FD_CLOEXEC); push @keep, $h } exec @ARGV or exit 127' -- \"$@\"\n")
                  .arg(out)
                  .toUtf8(),
              kExec);
  }
  ~Bundle() { release(); }

  // Hands the bundle's settings to the user the launcher runs as.
  void giveSettingsTo(uid_t uid) {
    for (const QString& p : {resources, settings}) EXPECT_EQ(::chown(QFile::encodeName(p).constData(), uid, uid), 0);
  }
  void release() { writeFile(out + "/release", "", kExec); }
  bool started() const { return QFile::exists(out + "/record"); }
  QStringList record() const {
    QFile f(out + "/record");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QStringList pkexecArgs() const {
    QFile f(out + "/pkexec-args");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QString userName() const {
    const auto v = Plist::readFile(settings);
    return v ? v->toMap().value("USERNAME").toString() : QString("(unreadable)");
  }

  struct Run {
    int exitCode = -1;
    QString out, err;
    bool appStillWaiting = false;
  };
  // Runs the launcher to its end, as root or as nobody, with a display and a clean environment.
  Run launch(uid_t uid, const QStringList& extraEnv = {}, const QStringList& args = {}) {
    QProcess p;
    QProcessEnvironment env;
    env.insert("PATH", root + "/bin:/usr/bin:/bin");
    env.insert("DISPLAY", ":77");
    env.insert("USER", "not-trusted");
    for (const QString& kv : extraEnv) {
      if (kv.endsWith('='))
        env.remove(kv.chopped(1));  // "NAME=": not set at all
      else
        env.insert(kv.section('=', 0, 0), kv.section('=', 1));
    }
    p.setProcessEnvironment(env);
    if (uid != 0) {
      p.setChildProcessModifier([uid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(125);
      });
    }
    p.start(outer + "/Contents/MacOS/launcher", args);
    Run r;
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.appStillWaiting = !QFile::exists(out + "/release");
    return r;
  }
};

}  // namespace

TEST(Launcher, AsRootStartsTheApplicationDirectlyAndDoesNotWait) {
  ASSERT_EQ(geteuid(), 0u) << "these tests run as root";
  struct Case {
    QStringList env;
    const char* user;
  } cases[] = {{{}, "root"}, {{"SUDO_UID=65534"}, "nobody"}, {{"PKEXEC_UID=65534"}, "nobody"}};
  for (const auto& c : cases) {
    Bundle b;
    const Bundle::Run run = b.launch(0, c.env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(waitFor([&] { return b.started(); })) << run.err.toStdString();
    EXPECT_TRUE(run.appStillWaiting);  // the launcher ended while the application runs
    EXPECT_EQ(b.record().mid(0, 3), (QStringList{"argc=1", "arg=en*imwarxbvxq*", "uid=0"}));
    EXPECT_TRUE(b.pkexecArgs().isEmpty());  // root needs no password
    EXPECT_EQ(b.userName(), c.user);
  }
}

TEST(Launcher, AsUserGoesThroughPkexecWithTheDisplay) {
  Bundle b;
  b.giveSettingsTo(kNobody);
  const Bundle::Run run = b.launch(kNobody, {"WAYLAND_DISPLAY=wayland-3", "XAUTHORITY=/tmp/xauth-test"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.err, "");  // a normal start prints nothing
  EXPECT_EQ(b.pkexecArgs(), (QStringList{"env", "DISPLAY=:77", "XAUTHORITY=/tmp/xauth-test",
                                         "WAYLAND_DISPLAY=wayland-3", b.app, "en*imwarxbvxq*"}));
  ASSERT_TRUE(waitFor([&] { return b.started(); }));
  EXPECT_TRUE(run.appStillWaiting);
  EXPECT_EQ(b.record().mid(0, 4), (QStringList{"argc=1", "arg=en*imwarxbvxq*", "uid=65534", "display=:77"}));
  EXPECT_EQ(b.userName(), "nobody");  // the login name, not $USER
}

// Every way of not getting the rights is told apart, on standard error and with a status of its
// own; nothing is started and no line says what did not happen.
TEST(Launcher, EachRefusalIsToldAndEndsWithItsOwnStatus) {
  struct Case {
    const char* name;
    const char* marker;  // the stand-in pkexec's answer; "" for none
    bool pkexecInstalled;
    bool appPresent;
    int status;
    const char* told;
  } cases[] = {
      {"password dialog dismissed", "refuse", true, true, 2, "The password dialog was closed"},
      {"not authorised", "notauth", true, true, 3, "Administrator rights were refused"},
      {"no authentication agent", "noagent", true, true, 4, "polkit authentication agent"},
      {"no agent, started without a terminal", "notty", true, true, 4, "No password dialog is available"},
      {"terminal prompt interrupted", "interrupt", true, true, 2, "The password dialog was closed"},
      {"pkexec missing", "", false, true, 5, "pkexec is not installed"},
      {"application missing", "", true, false, 6, "ZQ Orvelle cannot be started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bundle b;
    b.giveSettingsTo(kNobody);
    if (*c.marker) writeFile(b.out + "/" + c.marker, "", kExec);
    if (!c.pkexecInstalled) QFile::remove(b.root + "/bin/pkexec");
    if (!c.appPresent) QFile::remove(b.app);
    // Only the bundle's own folder on the PATH: the machine's real pkexec is out of reach.
    const Bundle::Run run = b.launch(kNobody, {"PATH=" + b.root + "/bin"});
    EXPECT_EQ(run.exitCode, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.told, Qt::CaseInsensitive)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("status 1")) << run.err.toStdString();
    EXPECT_FALSE(b.started());
    EXPECT_EQ(b.userName(), "nobody");  // recorded before the rights were asked for
    // No password is asked for a program that is not there.
    EXPECT_EQ(b.pkexecArgs().isEmpty(), !c.appPresent || !c.pkexecInstalled);
  }
  // pkexec's own words come along.
  Bundle b;
  b.giveSettingsTo(kNobody);
  writeFile(b.out + "/noagent", "", kExec);
  EXPECT_TRUE(b.launch(kNobody).err.contains("Error executing command as another user: No authentication agent found."));
}

namespace {

// A child started on a terminal of its own, as a session leader: a failing check never leaves it,
// or what it started on that terminal, running. The session is the child's own process group.
struct TerminalChild {
  pid_t pid = -1;
  int master = -1;
  ~TerminalChild() {
    if (pid > 0) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (master >= 0) ::close(master);
  }
  // Reaps the child, waiting up to the deadline; false when it is still running then.
  bool reap(int* status, const QElapsedTimer& t, qint64 limitMs) {
    while (t.elapsed() < limitMs) {
      const pid_t r = ::waitpid(pid, status, WNOHANG);
      if (r == pid) {
        pid = -1;
        return true;
      }
      if (r < 0 && errno != EINTR) return false;
      QThread::msleep(10);
    }
    return false;
  }
};

// Reads what the terminal shows into *shown until the wanted text is there, or until every
// program on it has let go of it (the master then reads end of file or EIO), or the deadline
// passes. With wanted empty, reads until the terminal is closed: true only then.
bool readTerminal(int master, QByteArray* shown, const QByteArray& wanted, const QElapsedTimer& t, qint64 limitMs) {
  while (t.elapsed() < limitMs) {
    if (!wanted.isEmpty() && shown->contains(wanted)) return true;
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      shown->append(buf, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return wanted.isEmpty() || shown->contains(wanted);  // closed: nothing more will come
  }
  return !wanted.isEmpty() && shown->contains(wanted);
}

}  // namespace

// Ctrl+C at pkexec's password prompt in a terminal goes to the whole foreground group, the
// launcher too: it is told like a closed dialog, and the terminal gets its echo back. The launcher
// runs as a session leader on a terminal of its own, as under a shell. What it says is read until
// the terminal is closed, since its last words may still be unread when it ends.
TEST(Launcher, CtrlCAtTheTerminalPromptIsAClosedDialog) {
  // Long enough for a machine with every processor busy; a launcher that hangs fails here, well
  // before the test program's own limit.
  constexpr qint64 kLimitMs = 60000;
  for (const int key : {'\x03', '\x1c'}) {  // the interrupt key, the quit key
    SCOPED_TRACE(key);
    Bundle b;
    b.giveSettingsTo(kNobody);
    writeFile(b.out + "/prompt", "", kExec);
    TerminalChild child;
    child.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(child.master, 0);
    ASSERT_EQ(::grantpt(child.master), 0);
    ASSERT_EQ(::unlockpt(child.master), 0);
    // The terminal is open before the child starts: the master reads its end only once the
    // launcher and everything it started have closed it, never before the launcher opened it.
    const int slave = ::open(::ptsname(child.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    const QByteArray exe = QFile::encodeName(b.outer + "/Contents/MacOS/launcher");
    const QByteArray path = "PATH=" + QFile::encodeName(b.root) + "/bin:/usr/bin:/bin";
    const char* argv[] = {exe.constData(), nullptr};
    const char* envp[] = {path.constData(), "DISPLAY=:77", nullptr};
    child.pid = ::fork();
    if (child.pid == 0) {
      // A new session takes the terminal as its own.
      if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(125);
      for (int std : {0, 1, 2}) ::dup2(slave, std);
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
      ::execve(exe.constData(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
      ::_exit(127);
    }
    ::close(slave);
    ASSERT_GT(child.pid, 0);
    QElapsedTimer t;
    t.start();
    QByteArray shown;
    const bool prompted = readTerminal(child.master, &shown, "Password: ", t, kLimitMs);
    ASSERT_TRUE(prompted) << shown.toStdString();
    termios prompting{};
    ::tcgetattr(child.master, &prompting);
    EXPECT_FALSE(prompting.c_lflag & ECHO);  // the stand-in does turn echo off
    ASSERT_EQ(::write(child.master, &key, 1), 1);
    // Everything up to the launcher's last words, which it may write just before it ends.
    ASSERT_TRUE(readTerminal(child.master, &shown, {}, t, kLimitMs))
        << "the terminal is still open after " << kLimitMs / 1000 << " s: " << shown.toStdString();
    int status = 0;
    ASSERT_TRUE(child.reap(&status, t, kLimitMs)) << shown.toStdString();
    termios after{};
    ::tcgetattr(child.master, &after);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << shown.toStdString();
    EXPECT_EQ(WEXITSTATUS(status), 2) << shown.toStdString();
    EXPECT_TRUE(shown.contains("The password dialog was closed")) << shown.toStdString();
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_FALSE(b.started());
  }
}

// A normal start says nothing, also when the installed bundle's settings belong to root and the
// user cannot be recorded there (the application takes the user from pkexec).
// What the application writes to its error output after the launcher has ended still reaches the
// launcher's own (a terminal, the session's log): pkexec's messages are read, not swallowed.
TEST(Launcher, TheApplicationsErrorOutputOutlivesTheLauncher) {
  Bundle b;
  b.giveSettingsTo(kNobody);
  writeFile(b.out + "/speak", "", kExec);
  QProcess p;
  QProcessEnvironment env;
  env.insert("PATH", b.root + "/bin:/usr/bin:/bin");
  env.insert("DISPLAY", ":77");
  p.setProcessEnvironment(env);
  p.setStandardErrorFile(b.out + "/stderr");
  p.setChildProcessModifier([] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
  });
  p.start(b.outer + "/Contents/MacOS/launcher", {});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  ASSERT_TRUE(waitFor([&] { return b.started(); }));
  EXPECT_TRUE(waitFor([&] {
    QFile f(b.out + "/stderr");
    return f.open(QIODevice::ReadOnly) && f.readAll() == "the application speaks\n";
  }));
}

TEST(Launcher, RootOwnedSettingsAreLeftAloneAndTheStartIsQuiet) {
  Bundle b;  // the settings stay root's, as in an installed bundle
  const QByteArray before = [&] {
    QFile f(b.settings);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  QFile::setPermissions(b.settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  const Bundle::Run run = b.launch(kNobody);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(waitFor([&] { return b.started(); }));
  QFile f(b.settings);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST(Launcher, MissingSettingsOrApplication) {
  {
    Bundle b;
    QFile::remove(b.settings);
    const Bundle::Run run = b.launch(0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(waitFor([&] { return b.started(); }));
    EXPECT_FALSE(QFile::exists(b.settings));
  }
  Bundle b;
  QFile::remove(b.app);
  const Bundle::Run run = b.launch(0);
  EXPECT_EQ(run.exitCode, 6);  // a failure shows as one, as root too
  EXPECT_TRUE(run.err.contains("cannot be started")) << run.err.toStdString();
}

// --help and --version answer without a display and start nothing, as root too; without a
// display the launcher says so instead of starting an application that cannot show.
TEST(Launcher, AnswersWithoutADisplay) {
  for (uid_t uid : {uid_t(0), kNobody}) {
    Bundle b;
    b.giveSettingsTo(uid);
    for (const char* option : {"--version", "--help"}) {
      const Bundle::Run run = b.launch(uid, {"DISPLAY="}, {option});
      EXPECT_EQ(run.exitCode, 0) << option;
      EXPECT_TRUE(run.out.startsWith(QString(option) == "--version" ? "ZQ Orvelle 1." : "Usage: zq-orvelle"))
          << run.out.toStdString();
      EXPECT_EQ(run.err, "");
    }
    const Bundle::Run unknown = b.launch(uid, {}, {"--frobnicate"});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_TRUE(unknown.err.contains("unknown option --frobnicate"));
    const Bundle::Run bare = b.launch(uid, {"DISPLAY="});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_TRUE(bare.err.contains("needs a graphical desktop session")) << bare.err.toStdString();
    EXPECT_FALSE(b.started());
    EXPECT_TRUE(b.pkexecArgs().isEmpty());
  }
  // The application itself answers too, also when started by hand as root without a display.
  for (const char* option : {"--version", "--help"}) {
    QProcess app;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    app.setProcessEnvironment(env);
    app.start(ORVELLE_APP_EXE, {option});
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << option;
    EXPECT_FALSE(app.readAllStandardOutput().isEmpty());
  }
}

TEST(Launcher, BundleInAFolderWithAnEqualsSign) {
  Bundle b("a=b");
  b.giveSettingsTo(kNobody);
  const Bundle::Run run = b.launch(kNobody);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(b.pkexecArgs(), (QStringList{"env", "-C", b.innerMacOS, "DISPLAY=:77", "./ZQ Orvelle", "en*imwarxbvxq*"}));
  ASSERT_TRUE(waitFor([&] { return b.started(); }));
  EXPECT_EQ(b.record().mid(0, 2), (QStringList{"argc=1", "arg=en*imwarxbvxq*"}));
}

TEST(Launcher, StartsTheRealApplication) {
  // The real application, hard-linked into a bundle of its own so that it finds that bundle's
  // settings; it is up once its single-instance socket exists.
  QTemporaryDir dir(QStringLiteral(ORVELLE_BUILD_DIR "/launcher-test-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString outer = dir.path() + "/ZQ Orvelle.app";
  const QString innerMacOS = outer + "/Contents/MacOS/ZQ Orvelle.app/Contents/MacOS";
  const QString resources = outer + "/Contents/MacOS/ZQ Orvelle.app/Contents/Resources";
  ASSERT_TRUE(QDir().mkpath(innerMacOS));
  ASSERT_TRUE(QDir().mkpath(resources));
  const QString app = innerMacOS + "/ZQ Orvelle";
  ASSERT_EQ(::link(ORVELLE_APP_EXE, QFile::encodeName(app).constData()), 0);
  ASSERT_TRUE(QFile::copy(ORVELLE_LAUNCHER_EXE, outer + "/Contents/MacOS/launcher"));
  QFile::setPermissions(outer + "/Contents/MacOS/launcher", kExec);
  for (const char* f : {"TamblewickBase.plist", "SystemFile.plist", "EraserHistory.plist", "DataBase.db"})
    QFile::copy(QString(ORVELLE_RESOURCES_DIR "/") + f, resources + "/" + f);

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ZQ_ORVELLE_RUNTIME_DIR", dir.path() + "/run");
  env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
  env.remove("SUDO_UID");
  env.remove("PKEXEC_UID");
  env.remove("XDG_RUNTIME_DIR");
  p.setProcessEnvironment(env);
  // The application inherits the launcher's output, which must outlive the launcher.
  p.setStandardOutputFile(dir.path() + "/output");
  p.setStandardErrorFile(dir.path() + "/output");
  p.start(outer + "/Contents/MacOS/launcher", {});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const bool up = waitFor([&] { return QFile::exists(dir.path() + "/run/instance.sock"); }, 60000);

  // End the application this test started: the one process running our linked copy.
  pid_t pid = 0;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const int n = entry.toInt(&ok);
    if (ok && QFileInfo(QString("/proc/%1/exe").arg(n)).symLinkTarget() == app) pid = n;
  }
  ASSERT_TRUE(up);
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(QString("/proc/%1/exe").arg(pid)); }, 60000));
  EXPECT_EQ(Plist::readFile(resources + "/TamblewickBase.plist")->toMap().value("USERNAME").toString(), "root");
  // A normal start says nothing about itself, also with the environment pkexec leaves (no runtime
  // folder). (The offscreen platform of the tests has lines of its own, which a desktop has not.)
  QFile output(dir.path() + "/output");
  ASSERT_TRUE(output.open(QIODevice::ReadOnly));
  const QString said = QString::fromLocal8Bit(output.readAll());
  EXPECT_FALSE(said.contains("launcher:")) << said.toStdString();
  EXPECT_FALSE(said.contains("XDG_RUNTIME_DIR")) << said.toStdString();
}

// With a display the refusal is also shown in a dialog (a real one, on a private X server) that
// names the cause; Escape closes it and the launcher then ends with the cause's status. The
// dialogs' pictures go to <build>/gallery/launcher.
TEST(Launcher, TheRefusalDialogNamesTheCauseAndEscapeClosesIt) {
  XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok());
  const QString display = qEnvironmentVariable("DISPLAY");
  const QString shots = QStringLiteral(ORVELLE_BUILD_DIR "/gallery/launcher");
  QDir().mkpath(shots);
  struct Case {
    const char* marker;
    int status;
    const char* title;
  } cases[] = {{"refuse", 2, "ZQ Orvelle was not started"},
               {"notauth", 3, "Administrator rights were refused"},
               {"noagent", 4, "No password dialog is available"}};
  const auto xdotool = [](const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    Bundle b;
    b.giveSettingsTo(kNobody);
    writeFile(b.out + "/" + c.marker, "", kExec);
    QProcess launcher;
    QProcessEnvironment env;
    env.insert("PATH", b.root + "/bin:/usr/bin:/bin");
    env.insert("DISPLAY", display);
    // The sanitizers' settings of the test run (the dialog's system libraries keep memory to the end).
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (qEnvironmentVariableIsSet(name)) env.insert(name, qEnvironmentVariable(name));
    launcher.setProcessEnvironment(env);
    launcher.setChildProcessModifier([] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    });
    launcher.start(b.outer + "/Contents/MacOS/launcher", {});
    QString window;
    // A sanitizer build beside a full parallel run (real browsers, package installs) has been seen
    // to need well over half a minute to show it.
    const bool shownOrEnded = waitFor([&] {
      window = xdotool({"search", "--name", QString("^%1$").arg(c.title)}).section('\n', 0, 0);
      // Gives QProcess the moment to notice an end and to read what the launcher said.
      return !window.isEmpty() || launcher.waitForFinished(1);
    }, 120000);
    ASSERT_TRUE(shownOrEnded) << "windows on the display: "
                              << xdotool({"search", "--name", "."}).toStdString()
                              << "\nlauncher's output: " << launcher.readAllStandardError().toStdString();
    ASSERT_FALSE(window.isEmpty()) << "the launcher ended (" << launcher.exitStatus() << ", " << launcher.exitCode()
                                   << "): " << launcher.readAllStandardError().toStdString();
    QTest::qWait(300);  // let it draw
    QProcess::execute("import", {"-window", window, shots + "/" + c.marker + ".png"});
    EXPECT_EQ(launcher.state(), QProcess::Running);  // it waits for the user
    xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    ASSERT_TRUE(launcher.waitForFinished(10000));
    EXPECT_EQ(launcher.exitCode(), c.status) << launcher.readAllStandardError().toStdString();
    EXPECT_FALSE(b.started());
  }
}
