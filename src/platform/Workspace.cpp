/*
 * Opens links, files and folders through desktop helper programs, and starts bundle executables.
 * Each helper is started by runAsUser: when this process is root acting for another user, the
 * child takes that user's groups, group and user id, home, names and session bus before the helper
 * runs. openUrl first narrows the link with shippedLink, then refuses when root is the only user,
 * and reports each refusal or failure through the handler given to setOpenFailureHandler. A runner
 * given to setRunnerForTesting replaces every real start; both hooks are process-wide.
 */
#include "Workspace.h"

#include "InvokingUser.h"
#include "ResourcePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace {

// A function-local static exists on first use, whatever order statics are built in; it stays empty
// until setOpenFailureHandler is called.
std::function<void(const QString&)>& failureHandler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

std::function<bool(const QString&, const QStringList&, const UserAccount&)>& testRunner() {
  static std::function<bool(const QString&, const QStringList&, const UserAccount&)> run;
  return run;
}

// With no handler set, the message is dropped and openUrl still returns false.
void sayOpenFailed(const QString& why) {
  if (failureHandler()) failureHandler()(why);
}

// Runs a desktop helper as the invoking user: the groups are looked up here, before the fork,
// so the child only has to switch identity.
// A helper that starts and then ends with a failure has onFailure called with its exit code.
bool runAsUser(const QString& program, const QStringList& args, const std::function<void(int)>& onFailure = {}) {
  const UserAccount user = InvokingUser::current();
  // The test runner is asked before any process is built, so a test starts nothing and its answer
  // stands for whether the helper started.
  if (testRunner()) return testRunner()(program, args, user);
  auto* proc = new QProcess;
  proc->setProgram(program);
  proc->setArguments(args);
  // With no input and its output discarded, the helper can neither wait on a terminal nor write
  // into this program's output.
  proc->setStandardInputFile(QProcess::nullDevice());
  proc->setStandardOutputFile(QProcess::nullDevice());
  proc->setStandardErrorFile(QProcess::nullDevice());
  // The identity switch happens only when root acts for a user other than root; otherwise the
  // helper inherits this process's identity and environment.
  if (geteuid() == 0 && user.uid != 0) {
    // When 64 slots are too few, getgrouplist returns -1 and sets count to the real number; the
    // vector is grown and the call repeated, so a user in 70 groups gets -1 with count 70, then
    // all 70 on the second call.
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const QByteArray name = user.name.toLocal8Bit();
    if (getgrouplist(name.constData(), user.gid, groups.data(), &count) < 0) {
      groups.resize(size_t(count));
      getgrouplist(name.constData(), user.gid, groups.data(), &count);
    }
    // Trimmed to the number actually filled, so setgroups gets no unused slots.
    groups.resize(size_t(count));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The placeholder address set by answerHopelessBusSearch is not passed on, so the helper can
    // find the user's own bus.
    if (env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")) == QLatin1String(Workspace::kNoSessionBus))
      env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert("HOME", user.home);
    env.insert("USER", user.name);
    env.insert("LOGNAME", user.name);
    // For uid 1000 this is /run/user/1000; the runtime folder and the bus socket are given only
    // when that folder exists.
    const QString runtime = QStringLiteral("/run/user/%1").arg(user.uid);
    if (QFileInfo(runtime).isDir()) {
      env.insert("XDG_RUNTIME_DIR", runtime);
      env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    }
    proc->setProcessEnvironment(env);
    const uid_t uid = user.uid;
    const gid_t gid = user.gid;
    // Runs in the child between fork and exec. Groups come first because a process no longer root
    // cannot change them. Any failure ends the child with 126, so the helper never runs with
    // root's identity.
    proc->setChildProcessModifier([groups, uid, gid] {
      if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
    });
  }
  // The process object deletes itself when the helper ends; a crash or a non-zero code goes to
  // onFailure.
  QObject::connect(proc, &QProcess::finished, proc, [proc, onFailure](int code, QProcess::ExitStatus status) {
    if (onFailure && (status != QProcess::NormalExit || code != 0)) onFailure(code);
    proc->deleteLater();
  });
  // A helper that never starts emits no finished signal, so it is deleted here instead.
  QObject::connect(proc, &QProcess::errorOccurred, proc, [proc](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) proc->deleteLater();
  });
  proc->start();
  // Waits up to three seconds; false means the helper could not be started, which openUrl and
  // revealFile handle.
  return proc->waitForStarted(3000);
}

}  // namespace

namespace Workspace {

QUrl shippedLink(const QUrl& url) {
  // A link with another scheme, a host, an empty path or an absolute path is refused before the
  // file system is consulted.
  if (!url.isValid()) return {};
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) return url;
  if (!url.scheme().isEmpty() || !url.host().isEmpty() || url.path().isEmpty() ||
      url.path().startsWith(QLatin1Char('/')))
    return {};
  // The settings can be edited; whatever they say, only a file inside Resources is opened.
  const QString base = QFileInfo(ResourcePaths::resourcesDir()).canonicalFilePath();
  // Canonical paths resolve '..' and symbolic links before the prefix check, so 'a/../../x' lands
  // outside Resources and fails; a missing file gives an empty path and fails isFile.
  const QFileInfo page(QFileInfo(base + QLatin1Char('/') + url.path()).canonicalFilePath());
  // The trailing slash keeps a sibling folder whose name only begins like Resources from passing.
  if (base.isEmpty() || !page.isFile() || !page.filePath().startsWith(base + QLatin1Char('/'))) return {};
  QUrl out = QUrl::fromLocalFile(page.filePath());
  // A fragment such as '#level' is kept so the page opens at that anchor.
  out.setFragment(url.fragment());
  return out;
}

bool openUrl(const QUrl& url) {
  const QUrl target = shippedLink(url);
  if (!target.isValid()) {
    // Only a relative path, taken as a missing shipped page, gets a message; other refused links
    // fail silently.
    if (url.isValid() && url.scheme().isEmpty() && !url.path().isEmpty())
      sayOpenFailed(QStringLiteral("The page cannot be opened: %1 is not among ZQ Orvelle's files.").arg(url.path()));
    return false;
  }
  const QString address = target.toString(QUrl::FullyEncoded);
  // Root has no browser of its own to use (browsers refuse to run as root), and opening the page
  // as root would give a web page root's rights: only another user may open it.
  const UserAccount user = InvokingUser::current();
  // Root with no other invoking user leaves nobody to run the browser as.
  if (geteuid() == 0 && user.uid == 0) {
    sayOpenFailed(QStringLiteral("The page cannot be opened: ZQ Orvelle runs as root and no other user started it, "
                                 "and a browser is not opened as root. To read it, open %1 in a browser of your own.")
                      .arg(address));
    return false;
  }
  // A user with no name is named by uid, e.g. 'user 1001'.
  const QString who = user.name.isEmpty() ? QStringLiteral("user %1").arg(user.uid) : user.name;
  const bool started = runAsUser(QStringLiteral("xdg-open"), {address}, [who, address](int) {
    sayOpenFailed(QStringLiteral("The page cannot be opened: the program that opens links for %1 reported a failure. "
                                 "To read it, open %2 in a browser of your own.")
                      .arg(who, address));
  });
  if (!started)
    sayOpenFailed(QStringLiteral("The page cannot be opened: the program that opens links (xdg-open) could not be "
                                 "started for %1. To read it, open %2 in a browser of your own.")
                      .arg(who, address));
  return started;
}

void setOpenFailureHandler(std::function<void(const QString& why)> handler) { failureHandler() = std::move(handler); }

void setRunnerForTesting(std::function<bool(const QString&, const QStringList&, const UserAccount&)> run) {
  testRunner() = std::move(run);
}

bool openFile(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  // Passed as a file URL, so names with spaces or special characters reach the opener intact.
  return runAsUser(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(path).toString()});
}

bool revealFile(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  const QString item = QUrl::fromLocalFile(path).toString();
  // Asks the file manager to show and select the item; when dbus-send does not start, the
  // containing folder is opened instead.
  return runAsUser(QStringLiteral("dbus-send"),
                   {"--session", "--dest=org.freedesktop.FileManager1", "--type=method_call",
                    "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                    "array:string:" + item, "string:"}) ||
         openFile(QFileInfo(path).absolutePath());
}

QString bundleExecutable(const QString& bundlePath) {
  const QString macos = bundlePath + "/Contents/MacOS";
  // For X.app the executable Contents/MacOS/X comes first; otherwise the single executable in that
  // folder is used, and none or several give empty.
  const QString named = macos + "/" + QFileInfo(bundlePath).completeBaseName();
  if (QFileInfo(named).isFile() && QFileInfo(named).isExecutable()) return named;
  const auto entries = QDir(macos).entryInfoList(QDir::Files | QDir::Executable);
  return entries.size() == 1 ? entries.first().absoluteFilePath() : QString();
}

bool launchApplication(const QString& bundlePath, const QStringList& arguments) {
  const QString exe = bundleExecutable(bundlePath);
  if (exe.isEmpty()) return false;
  // Started detached with this process's own identity, not through runAsUser.
  return QProcess::startDetached(exe, arguments);
}

bool answerHopelessBusSearch() {
  // A named bus or a socket in the runtime folder means no search happens, so nothing is changed.
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) return false;
  // The library runs its own installed copy first, then whatever the path finds.
  if (QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable() ||
      !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
    return false;
  // True when the placeholder address was set.
  return qputenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus);
}

}  // namespace Workspace
