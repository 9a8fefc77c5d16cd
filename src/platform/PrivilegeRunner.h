#pragma once
#include "CommandRunner.h"

#include <QString>
#include <QStringList>

// Runs a program with administrator rights: directly when this process is root already, else
// through pkexec, which asks the user for the password. Always an argument list, never a shell.
namespace PrivilegeRunner {

// pkexec's answer when the user dismissed the password dialog or was not authorised.
constexpr int kRefused = 126;
// pkexec's answer when authentication failed or could not be attempted (no agent).
constexpr int kAuthenticationFailed = 127;
// The program could not be started at all (missing, not executable, no pkexec).
constexpr int kNotStarted = -1;
// pkexec itself ended on a signal before the program ran: the password prompt was interrupted
// (Ctrl+C in a terminal, the prompt's terminal or session going away).
constexpr int kInterrupted = -2;

struct Command {
  QString program;
  QStringList arguments;
};

// The variables a graphical program needs to reach the user's display, as "NAME=value", taken
// from this process: DISPLAY, XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and XDG_CURRENT_DESKTOP
// when set. pkexec clears the environment, so they travel as arguments. Without XAUTHORITY the X server's usual
// cookie file in the user's home is named, since root would look in its own home.
QStringList guiEnvironment();

// Whether the polkit policy file declares an action for exactly this program that lets it reach
// the display (exec.path and exec.allow_gui): pkexec then keeps DISPLAY and XAUTHORITY itself and
// its password prompt names that action, so the program is started by its own path.
bool policyStartsWithDisplay(const QString& policyFile, const QString& program);

// What runs `program arguments` as root: the program itself when isRoot; else pkexec, through
// env when environment entries are given. A program path that env would read as an assignment
// (it holds "=") is started from its folder instead.
Command command(const QString& program, const QStringList& arguments, const QStringList& environment,
                bool isRoot);

// Starts a program as root and returns once it runs, without waiting for it to end: 0 when it
// started, kRefused or kAuthenticationFailed (or pkexec's other status) when the rights were not
// granted, kInterrupted when pkexec died on a signal, kNotStarted when it could not be started.
// The environment entries are passed on when the start goes through pkexec; a direct start keeps
// this process's environment.
// With pkexecMessage, what pkexec printed when it refused ("… No authentication agent found.")
// is returned there; once the program runs, its error output still reaches this process's own,
// passed on by a small helper process that ends when the program closes it.
int startDetached(const QString& program, const QStringList& arguments, const QStringList& environment = {},
                  QString* pkexecMessage = nullptr);

// Runs a program as root and waits for it; its output is collected.
CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs = -1);

}  // namespace PrivilegeRunner
