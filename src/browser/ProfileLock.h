#pragma once
#include "ProfileFiles.h"

#include <QString>
#include <optional>
#include <sys/types.h>

// Whether a browser's profile is in use, read from the lock the browser itself takes on it, so it
// holds whichever program runs the browser (a renamed binary, Chromium serving Chrome's folder, a
// wrapper script). While the lock is held the browser keeps part of the profile in memory and
// writes it back when it quits: nothing of that profile may be reported cleaned.
//
// Every file is reached through ProfileFiles (below the home, no links followed on the way).
class ProfileLock {
 public:
  struct State {
    bool held = false;
    // The process that holds it; 0 when the lock does not say (an open-file-description lock).
    pid_t pid = 0;
    // The lock that is held, for the reason shown to the user.
    QString lockPath;
  };

  // A lock counts as held unless it is proven stale: one of another machine is that machine's
  // browser's (the cleaner cannot look at its processes), and one of this machine naming a process
  // that is no browser of this profile here (a browser in another pid namespace names its own
  // numbers) is still held when the browser's own signs say so. pid is only set for a process of
  // this machine shown to hold the profile, the only one "Close" may end.
  //
  // Firefox: ".parentlock" carries a write lock while the browser runs; the "lock" link names
  // "<address>:+<pid>" (the "+" saying the write lock is taken too, which then alone decides, so a
  // link a crash left behind counts for nothing) or "<address>:<pid>" on file systems without
  // such locks: held when the address is another machine's, or the process lives here, is a
  // browser and holds the profile.
  static State firefox(const ProfileFiles& files, const QString& profile);
  // Chrome and Opera: "SingletonLock" in the browser's data folder, a link to "<host>-<pid>".
  // Chrome keeps it one level above its profiles ("Default"), Opera in the profile folder itself:
  // both places are looked at. See chromiumLockSays.
  static State chromium(const ProfileFiles& files, const QString& profile);
  // Whether a Chrome-engine lock saying lockText, in folder, is held: a lock of another host (or
  // one that cannot be read as "<host>-<pid>") is; one of this host is held when its process is a
  // browser here that holds folder, or when the browser's socket (what "SingletonSocket" beside it
  // says, socketTarget) answers, or any process here has a file of folder open. lockPath is given back in the state.
  static State chromiumLockSays(const QByteArray& lockText, const std::optional<QByteArray>& socketTarget,
                                const QString& folder, const QString& lockPath);
  // Whether a Unix socket at path (relative paths from folder) takes a connection now.
  static bool socketAnswers(const QByteArray& path, const QString& folder);
  // Whether process pid is shown to hold folder: its command line names it as its data folder or
  // profile (--user-data-dir, --profile), or it has the folder or a file below it open.
  static bool holdsFolder(pid_t pid, const QString& folder);
  // Whether process pid has folder or a file below it open.
  static bool hasOpenBelow(pid_t pid, const QString& folder);
  // A process of this machine (but this one), in any pid namespace, that has folder or a file
  // below it open; 0 when none can be seen.
  static pid_t processHolding(const QString& folder);

  // Whether process pid exists on this machine (someone else's included).
  static bool processLives(pid_t pid);
  // Whether process pid lives and runs a browser: its executable, as the kernel names it, is a
  // Chrome, Chromium, Opera or Firefox binary. A lock naming any other process (its number reused
  // after the browser ended) holds nothing. One whose executable cannot be looked at counts as a
  // browser: nothing says it is not.
  static bool isBrowserProcess(pid_t pid);
  // Whether an executable's file name is one of those browsers' binaries.
  static bool isBrowserBinary(const QString& fileName);
  // This machine's name, as the browsers write it.
  static QString hostName();
  // Whether an IPv4 address in text is this machine's (a loopback address, or one its name
  // resolves to).
  static bool isThisMachine(const QString& address);
};
