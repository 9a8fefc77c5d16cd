#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

struct UserAccount;

// Opening documents and links, and starting applications, the way the desktop does it.
namespace Workspace {
// Opens a link in the invoking user's browser, run as that user, never as root: an http or
// https link, or a page shipped in the application's Resources (see shippedLink). Other schemes
// and empty links are refused.
// When the link cannot be opened (there is no user but root to open it as, or the opener does not
// start or reports a failure), the failure handler is told why in words for the user.
bool openUrl(const QUrl& url);
// Where openUrl's failures are said; none (the default) says nothing.
void setOpenFailureHandler(std::function<void(const QString& why)> handler);
// Tests start no desktop helper: run(program, arguments, as) stands for starting it as that user,
// true when it started. An empty function restores the real start.
void setRunnerForTesting(std::function<bool(const QString&, const QStringList&, const UserAccount&)> run);
// What openUrl hands to the browser: http and https links as they are; a link without a scheme
// ("UserGuide/index.html#level") as the file URL of that page in Resources, when it is a file
// that lies inside Resources; otherwise an invalid URL.
QUrl shippedLink(const QUrl& url);
// Opens a file or folder with the user's default application, as that user.
bool openFile(const QString& path);
// Shows a file in the user's file manager, as that user.
bool revealFile(const QString& path);
// Starts the executable of an application bundle ("…/X.app/Contents/MacOS/X", or its only
// program) without waiting for it; false when there is none or it cannot start.
bool launchApplication(const QString& bundlePath, const QStringList& arguments = {});
// The program a bundle runs, or empty.
QString bundleExecutable(const QString& bundlePath);

// With no session bus named (DBUS_SESSION_BUS_ADDRESS) and none in the runtime folder, the bus
// library looks for one by forking this process to run dbus-launch. Where no dbus-launch is
// installed that search can only fail, and the fork is dear: a copy of a large process, after
// which the interface's thread faults on each page it writes to. When so, the address is set to
// kNoSessionBus, which fails at once, and true is returned; the programs openUrl and its kin
// start do not inherit it. To be called before any other thread starts.
inline constexpr char kNoSessionBus[] = "unix:path=/nonexistent/no-session-bus";
bool answerHopelessBusSearch();
}  // namespace Workspace
