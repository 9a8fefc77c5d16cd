/*
 * Implements the command-line answers and the display checks. The reachability check tries to
 * connect to the local Wayland or X socket instead of only reading the environment, so a named
 * display with no server behind it reads as unreachable. A remote X display, or an explicitly
 * chosen platform other than xcb or wayland, is taken as reachable. The desktop name goes through
 * an argument and is checked against the same character rule on both sides before it reaches
 * XDG_CURRENT_DESKTOP again.
 */
#include "CommandLine.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Whether a Unix socket at that path (or, with a leading '@', in the abstract namespace) accepts.
bool socketAnswers(const QByteArray& path) {
  sockaddr_un addr{};
  // The path must leave room in sun_path. A file path also needs its terminating NUL, which the
  // zeroed address already supplies.
  if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));
  // An abstract name has its '@' turned into the leading NUL, and its length is given without a
  // terminator; a file path's length counts the NUL. So "@/tmp/.X11-unix/X0" is looked up as NUL
  // followed by /tmp/.X11-unix/X0.
  if (path.startsWith('@'))
    addr.sun_path[0] = '\0';
  else
    len += 1;
  // Close-on-exec keeps the probe socket out of any child started meanwhile. The connection is
  // closed at once, since only its success matters.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0;
  ::close(fd);
  return ok;
}

bool platformChosen() {
  // Any platform other than xcb or wayland (offscreen, vnc, …) counts as chosen; xcb and wayland
  // still need their socket to answer.
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  return !platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) &&
         !platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

namespace CommandLine {

QString helpText() {
  return QStringLiteral(
      "Usage: zq-orvelle [--help | --version]\n"
      "\n"
      "ZQ Orvelle erases files, drives and free space beyond recovery, formats and copies disks,\n"
      "uninstalls applications, cleans browsers and finds duplicate files.\n"
      "\n"
      "Started without options, it asks for administrator rights through polkit (your desktop's\n"
      "password dialog) and opens its window; it needs a graphical session.\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n");
}

bool answerInfoOption(int argc, const char* const* argv, const char* version) {
  // Only a lone argument is answered: "--help" next to another argument is left to the caller.
  if (argc != 2 || !argv[1]) return false;
  const QByteArray arg(argv[1]);
  if (arg == "--help" || arg == "-h") {
    std::fputs(helpText().toUtf8().constData(), stdout);
    return true;
  }
  if (arg == "--version") {
    std::printf("ZQ Orvelle %s\n", version);
    return true;
  }
  return false;
}

bool displayNamed() {
  return platformChosen() || !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool displayReachable() {
  if (platformChosen()) return true;
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  if (!wayland.isEmpty()) {
    // A relative WAYLAND_DISPLAY such as wayland-0 is resolved inside XDG_RUNTIME_DIR. If that
    // socket does not answer, DISPLAY is still tried.
    const QByteArray path = wayland.startsWith('/') ? wayland : qgetenv("XDG_RUNTIME_DIR") + "/" + wayland;
    if (socketAnswers(path)) return true;
  }
  const QString display = qEnvironmentVariable("DISPLAY");
  if (display.isEmpty()) return false;
  // A local display (":0", ":0.0", "unix:0") answers on its socket; a remote one is left to Qt.
  static const QRegularExpression local(QStringLiteral("^(unix)?:(\\d+)(\\.\\d+)?$"));
  const QRegularExpressionMatch m = local.match(display);
  // A display the pattern does not match, such as host:10.0, is remote and cannot be probed here.
  if (!m.hasMatch()) return true;
  // Display :1 or :1.0 (the screen part is ignored) is tried at /tmp/.X11-unix/X1 and then at the
  // abstract socket of the same name.
  const QByteArray n = m.captured(2).toLatin1();
  return socketAnswers("/tmp/.X11-unix/X" + n) || socketAnswers("@/tmp/.X11-unix/X" + n);
}

namespace {
const char kDesktopOption[] = "--current-desktop=";

// The name must be non-empty, at most 200 characters, and contain only ASCII letters and digits
// plus '-', '_' and ':'. "ubuntu:GNOME" passes; "KDE Plasma" fails on its space.
bool isDesktopName(const QString& value) {
  if (value.isEmpty() || value.size() > 200) return false;
  for (const QChar c : value)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
        c != QLatin1Char(':'))
      return false;
  return true;
}
}  // namespace

QString desktopArgument(const QString& currentDesktop) {
  // An unusable name gives an empty string, so no argument is passed at all.
  return isDesktopName(currentDesktop) ? QString::fromLatin1(kDesktopOption) + currentDesktop : QString();
}

void takeDesktopArgument(int argc, const char* const* argv) {
  if (!qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP")) return;
  // The first argument carrying the option decides. A bad value ends the search without setting
  // anything, and later arguments are not looked at.
  for (int i = 2; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (!arg.startsWith(QLatin1String(kDesktopOption))) continue;
    // sizeof counts the terminating NUL, so this skips exactly the 18 characters of the option.
    const QString value = arg.mid(int(sizeof kDesktopOption) - 1);
    if (isDesktopName(value)) qputenv("XDG_CURRENT_DESKTOP", value.toLatin1());
    return;
  }
}

}  // namespace CommandLine
