#include "AppDelegate.h"
#include "CommandLine.h"
#include "EntryDecision.h"
#include "InvokingUser.h"
#include "MainWindowController.h"
#include "MyNSApplication.h"
#include "ResourcePaths.h"
#include "SingleInstance.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The application's bundle, from the executable's own path: Contents/MacOS/<exe>.
QString ownBundle() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return QDir::cleanPath(QFileInfo(exe).absolutePath() + "/../..");
}

// The private runtime folder under our own (root's, 0700), made when missing; empty when it is
// not root's own folder.
QByteArray privateRuntimeDir() {
  // The base folder must be root's own private folder and no link, and "xdg" is made and checked
  // inside it by descriptor, so a link planted at either name is never followed.
  QString why;
  const int base = SingleInstance::openPrivateFolder(SingleInstance::runtimeDir(), &why);
  if (base < 0) {
    std::fprintf(stderr, "ZQ Orvelle: the runtime folder cannot be used: %s\n", qPrintable(why));
    return {};
  }
  ::mkdirat(base, "xdg", 0700);
  struct stat st {};
  const bool ok = ::fstatat(base, "xdg", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
                  (st.st_mode & 07777) == 0700;
  ::close(base);
  if (!ok) return {};
  return QFile::encodeName(SingleInstance::runtimeDir()) + "/xdg";
}

// pkexec clears the environment, so root has no runtime folder and Qt would print a warning on
// every start. A private one serves instead; the children the application starts as the user get
// that user's own (Workspace).
void provideRuntimeDir() {
  if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  const QByteArray dir = privateRuntimeDir();
  if (!dir.isEmpty()) qputenv("XDG_RUNTIME_DIR", dir);
}

// pkexec hands XAUTHORITY on only when the user's session set it; otherwise the X server's cookie
// lies in the invoking user's home, where root would not look for it.
void findDisplayCookie() {
  if (::geteuid() != 0 || qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("XAUTHORITY"))
    return;
  bool ok = false;
  const uint uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
  UserAccount user;
  if (!ok || !InvokingUser::lookup(uid_t(uid), &user)) return;
  const QByteArray dir = privateRuntimeDir();
  if (dir.isEmpty()) return;
  const QByteArray copy = EntryDecision::copyDisplayCookie(user, dir);
  if (!copy.isEmpty()) qputenv("XAUTHORITY", copy);
}

}  // namespace

int main(int argc, char** argv) {
  if (CommandLine::answerInfoOption(argc, argv, ORVELLE_VERSION)) return 0;
  // Without a display Qt would end the process with an abort; say what is missing instead.
  if (!CommandLine::displayNamed()) {
    std::fprintf(stderr, "ZQ Orvelle needs a graphical desktop session, and no display is set "
                         "(DISPLAY or WAYLAND_DISPLAY).\n");
    return 1;
  }
  if (!EntryDecision::runsNormally(argc, argv) && EntryDecision::DOVarRunLoader(ownBundle())) return 0;
  findDisplayCookie();
  provideRuntimeDir();
  CommandLine::takeDesktopArgument(argc, argv);
  AppDelegate::setApplicationIdentity();
  AppDelegate::holdMemoryForStart();
  // The accessibility bridge connects to the session bus when the first widget reports a change,
  // and waits for it; pkexec leaves no bus address, so that connection starts dbus-launch. Asked
  // for now, off the interface's thread, it is made while the application connects to the display
  // (unless it is known to fail, when it fails at once).
  if (!Workspace::answerHopelessBusSearch()) QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
  MyNSApplication app(argc, argv);
  // The first frame's artwork, rendered on a worker while the window is built.
  MainWindowController::prefetchFirstFrameArtwork();
  AppDelegate delegate;
  delegate.awakeFromNib();
  if (!delegate.applicationDidFinishLaunching()) return 0;
  const int status = app.exec();
  delegate.applicationWillTerminate();
  return status;
}
