#pragma once
#include "ProfileFiles.h"
#include "SafeFs.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The lock a browser takes on its profile, taken by the cleaner for as long as it works on the
// profile, so that a browser started meanwhile finds the profile in use instead of opening files
// half way through a clean. Given back (and whatever it made removed) when the hold goes, however
// the clean ended. Made and given back with the user's file-system rights, so whatever it creates
// in the profile is the user's.
//
// Firefox: an open-file-description write lock on ".parentlock" (made when it is not there), which
// conflicts with the lock Firefox takes there; Firefox then says its profile is in use.
//
// Chrome and Opera: the "SingletonLock" link naming this process, with the socket a browser that
// starts connects to ("SingletonSocket", "SingletonCookie", the socket in a private folder of its
// own). A browser only believes a lock whose process answers on that socket: it sends its command
// line and waits for the answer. The answer ("SHUTDOWN": start as usual) is given once the hold is
// gone, so the browser starts after the clean; a clean that outlasts its patience gets the answer
// while the lock still stands, and the browser then gives up, saying the profile is in use.
class ProfileHold {
 public:
  ~ProfileHold();
  ProfileHold(const ProfileHold&) = delete;
  ProfileHold& operator=(const ProfileHold&) = delete;

  // Why a hold could not be taken: held already (by a running browser, inUse), or the lock
  // cannot be made.
  struct Refusal {
    QString why;
    bool inUse = false;
  };
  // The hold on profile (Firefox's profile folder), or the one this process has already; nullptr,
  // refusal set, when it cannot be taken.
  static std::shared_ptr<ProfileHold> firefox(const ProfileFiles& files, const QString& profile,
                                              const SafeFs::UserRights& user, Refusal* refusal);
  // The hold on a Chrome-engine browser's data folder (the folder of "SingletonLock").
  static std::shared_ptr<ProfileHold> chromium(const ProfileFiles& files, const QString& dataFolder,
                                               const SafeFs::UserRights& user, Refusal* refusal);
  // Removes the private socket folders (".orvelle-browser-XXXXXX" in the temporary folder) that a
  // cleaner ended by force left behind: those of the caller's file-system user whose socket no
  // longer answers. Done once per process, with the rights it is called with.
  static void removeLeftovers();
  // The same, every time it is called; how many it removed.
  static int removeLeftoversNow();
  // Whether this process holds the lock of folder (a Firefox profile or a Chrome data folder):
  // the lock found there is then the cleaner's own and holds nothing against it.
  static bool heldHere(const QString& folder);

  const QString& folder() const { return folder_; }
  // How many browsers asked for the profile while it was held.
  int asked() const { return asked_; }
  // How long a browser that asked waits for the answer before it gives up on its own terms.
  static constexpr int kPatienceMs = 15000;
  // Called (on the hold's own thread) each time a browser asks; for tests.
  static void setOnAskedForTesting(std::function<void()> onAsked);

 private:
  ProfileHold(QString folder, SafeFs::UserRights user) : folder_(std::move(folder)), user_(std::move(user)) {}
  static std::shared_ptr<ProfileHold> registered(const QString& folder);
  static void enroll(const std::shared_ptr<ProfileHold>& hold);
  bool listen(int dirFd, Refusal* refusal);
  void serve();

  QString folder_;
  SafeFs::UserRights user_;
  int dirFd_ = -1;          // the folder holding the lock
  int lockFd_ = -1;         // Firefox: ".parentlock", locked
  bool madeLockFile_ = false;
  struct stat lockFileSeen_ {};
  QByteArray lockText_;     // Chrome: what "SingletonLock" says
  QByteArray cookie_;
  QByteArray socketDir_;    // the private folder of the socket
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::thread server_;
  std::atomic_int asked_{0};
};
