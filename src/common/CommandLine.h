#pragma once
#include <QString>

// What the two programs answer on the command line without a window, and whether they can show
// one at all.
namespace CommandLine {

// The usage text of the zq-orvelle command.
QString helpText();
// Answers "--help", "-h" and "--version" given as the only argument: prints to standard output
// and returns true (the caller ends with status 0). Anything else is left to the caller.
bool answerInfoOption(int argc, const char* const* argv, const char* version);

// Whether a display is named at all: DISPLAY or WAYLAND_DISPLAY, or a platform chosen outright.
bool displayNamed();
// Whether a window can be shown from this process: a local X or Wayland socket that answers, a
// remote display, or a platform chosen outright (QT_QPA_PLATFORM other than xcb or wayland).
bool displayReachable();

// The user's desktop (XDG_CURRENT_DESKTOP) as the launcher hands it to the application in an
// argument, for the polkit action that keeps only the display of the user's environment. The
// value is kept to the names desktops use (letters, digits, "-", "_", ":").
QString desktopArgument(const QString& currentDesktop);
// Takes the desktop from such an argument (argv[2] onwards) into XDG_CURRENT_DESKTOP, unless the
// environment already names one or the value is not a desktop name.
void takeDesktopArgument(int argc, const char* const* argv);

}  // namespace CommandLine
