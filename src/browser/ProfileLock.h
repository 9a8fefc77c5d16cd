#pragma once
#include "ProfileFiles.h"

#include <QString>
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

  // Firefox: ".parentlock" carries a write lock while the browser runs; the "lock" link names
  // "<address>:+<pid>" (the "+" saying the write lock is taken too, which then alone decides, so a
  // link a crash left behind counts for nothing) or "<address>:<pid>" on file systems without
  // such locks, held while that process lives on this machine and is a browser.
  static State firefox(const ProfileFiles& files, const QString& profile);
  // Chrome and Opera: "SingletonLock" in the browser's data folder, a link to "<host>-<pid>",
  // held while that process lives on this host and is a browser. Chrome keeps it one level above its profiles
  // ("Default"), Opera in the profile folder itself: both places are looked at.
  static State chromium(const ProfileFiles& files, const QString& profile);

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
