#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The one way root reaches files that other users can change.
//
// A path is resolved component by component from a trusted folder, never following a symbolic
// link in any component and, where asked, never leaving the mount it started on (openat2 with
// RESOLVE_NO_SYMLINKS and RESOLVE_NO_XDEV where the kernel has it, an openat/O_NOFOLLOW walk with a
// mount check elsewhere). Later steps work relative to the descriptors held, so renaming or
// swapping a folder above them changes nothing. An item listed earlier is acted on only while it
// is the object recorded then (device and inode); otherwise the step fails with
// Problem::Changed and nothing else is touched. Work on a user's own files runs on a thread that
// holds that user's file-system rights, so the kernel refuses what the user could not do.
//
// Plain C++ and POSIX only: the srm tool links it too.
namespace SafeFs {

// An owned descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int release();
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

enum class Problem {
  None,
  NotFound,    // nothing by that name
  Link,        // a component (or the item itself) is a symbolic link
  OtherMount,  // a component is a mount point, or lies on another mount
  Changed,     // not the object recorded when it was chosen
  NotFolder,   // a folder was needed
  NotPlain,    // a FIFO, socket or device where a file or folder was needed: never opened
  Denied,      // the kernel refused (permissions)
  Invalid,     // an empty path, or one with ".."
  Cancelled,
  Io,          // any other error; see error
};

// A short text for a problem: "changed since it was chosen", "is a symbolic link", …
const char* describe(Problem p);

struct Failure {
  Problem problem = Problem::None;
  int error = 0;     // errno when the kernel said no, else 0
  std::string path;  // the item concerned, as the caller named it
  // "<path>: <what happened>"
  std::string message() const;
};

// Device and inode: what an item was when it was listed.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  static Identity of(const struct stat& st) { return Identity{st.st_dev, st.st_ino}; }
  bool known() const { return dev != 0 || ino != 0; }
  bool matches(const struct stat& st) const { return st.st_dev == dev && st.st_ino == ino; }
  bool operator==(const Identity&) const = default;
};

enum class Mounts {
  Stay,   // never leave the mount of the starting folder (RESOLVE_NO_XDEV)
  Cross,  // mounts may be crossed (a chosen path may lie on another volume)
};

// Opens relPath beneath the folder dirFd. Never follows a link in any component (the last one
// included), never climbs out of dirFd (".." is refused), and with Mounts::Stay never leaves its
// mount. flags are open(2) flags; O_NOFOLLOW and O_CLOEXEC are always added, and O_NONBLOCK and
// O_NOCTTY when the last component is opened for reading or writing. mode counts with O_CREAT.
// An empty relPath or "." opens dirFd's own folder again with flags. A path of any length is
// taken: one longer than PATH_MAX is walked a component at a time.
Fd openBeneath(int dirFd, const std::string& relPath, int flags, Mounts mounts = Mounts::Stay,
               Failure* why = nullptr, mode_t mode = 0);

// Opens an absolute path resolved from "/" (a relative one from the working folder) the same way.
// Mounts are crossed by default: where a chosen item lives is settled by its recorded identity.
Fd openPath(const std::string& path, int flags, Mounts mounts = Mounts::Cross, Failure* why = nullptr,
            mode_t mode = 0);

// The folder holding path (opened as openPath does, O_RDONLY | O_DIRECTORY) and path's last
// component, which later steps name relative to dir. Refuses "/", "." and "..".
struct Parent {
  Fd dir;
  std::string name;
  bool valid() const { return dir.valid(); }
};
Parent openParent(const std::string& path, Mounts mounts = Mounts::Cross, Failure* why = nullptr);

// lstat of name inside dirFd.
bool statAt(int dirFd, const std::string& name, struct stat& st, Failure* why = nullptr);

// Whether name inside dirFd is still the object recorded (never followed). now receives what is
// there. A different object fails with Problem::Changed, a missing one with Problem::NotFound.
bool isStill(int dirFd, const std::string& name, const Identity& recorded, struct stat* now = nullptr,
             Failure* why = nullptr);

// Opens name inside dirFd only if it is still the object recorded and a regular file or folder
// (FIFOs and devices are never opened); the descriptor is checked again after the open, and that
// look is given in opened (when asked), so the caller need not look again.
Fd openChosen(int dirFd, const std::string& name, int flags, const Identity& recorded,
              Failure* why = nullptr, struct stat* opened = nullptr);

// The bytes of the regular file at path, at most maxBytes, into out; false for a pipe, a device, a
// larger file or one that cannot be read (a pipe is never waited on). Links are followed: for a
// file someone else controls, call it with that one's rights (runAs, ThreadRights).
bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out);

// Whether the folder fd is the root of a mount (another file system or a bind mount).
bool isMountRoot(int fd);
// Whether name inside dirFd (not followed) is the root of a mount.
bool isMountPointAt(int dirFd, const std::string& name);

// Removing a tree.
struct RemoveOptions {
  // Removes one entry that is not a folder (file, link, FIFO, …), named name inside dirFd and seen
  // as st; path is its full name for messages. Left empty, the entry is unlinked after checking it
  // is still the one seen. The shredding engine overwrites files first.
  std::function<bool(int dirFd, const char* name, const struct stat& st, const std::string& path,
                     Failure& why)>
      removeEntry;
  // Told of each entry removed (folders after their contents).
  std::function<void(const std::string& path, bool folder)> removed;
  const std::atomic_bool* cancel = nullptr;
  bool keepTop = false;  // empty the top folder but leave it in place
};

struct RemoveResult {
  bool ok = true;                 // everything asked for is gone
  size_t removedCount = 0;        // entries removed
  std::vector<Failure> failures;  // what was left, and why
  // The first failure's message, or "" when ok.
  std::string message() const;
};

// Removes name inside parentFd (a file, a link or a whole folder, contents first) if it is still
// the object recorded (an unknown identity accepts what is there now). Folders are opened relative
// to their parent's descriptor and checked against what was listed; links are removed, never
// followed; a folder on another mount or that is a mount point is never entered and is reported
// with Problem::OtherMount; pseudo file systems are never entered. Failures leave the rest going.
RemoveResult removeTree(int parentFd, const std::string& name, const Identity& recorded,
                        const RemoveOptions& options = {}, const std::string& displayPath = {});
// The same for a path, its folder opened with openParent.
RemoveResult removeTree(const std::string& path, const Identity& recorded, const RemoveOptions& options = {});

// A user's file-system rights.
struct UserRights {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
  // From the password and group databases; valid false when uid is unknown.
  static UserRights of(uid_t uid, bool* valid = nullptr);
  bool isRoot() const { return uid == 0; }
};

// Runs fn on a thread of its own whose file-system user, group and supplementary groups are
// who's (setfsuid, setfsgid and setgroups on that thread only), so every open, create, rename,
// chown and unlink inside fn, SQLite's included, is judged by the kernel as that user's. Returns
// false, without running fn, when the rights could not be taken. For root, fn runs on the calling
// thread. fn must not hand work to other threads that is meant to run with these rights.
bool runAs(const UserRights& who, const std::function<void()>& fn);

// Takes who's file-system rights on the calling thread for as long as it lives, then gives back
// what the thread had (scopes nest). For a thread that must look up some files as root and create
// others as a user; runAs is simpler otherwise. valid() is false, and nothing changed, when the
// rights could not be taken.
class ThreadRights {
 public:
  explicit ThreadRights(const UserRights& who);
  ~ThreadRights();
  ThreadRights(const ThreadRights&) = delete;
  ThreadRights& operator=(const ThreadRights&) = delete;
  bool valid() const { return valid_; }

 private:
  bool valid_ = false;
  bool changed_ = false;
  uid_t oldUid_ = 0;
  gid_t oldGid_ = 0;
  std::vector<gid_t> oldGroups_;
};

// Whether openat2 is used (true where the kernel has it). Tests turn it off to exercise the
// openat walk.
bool usesOpenat2();
void setUseOpenat2(bool use);

// Whether a file-system type (statfs f_type) holds no user data (proc, sysfs, cgroup, …).
bool isPseudoFileSystem(long fsType);
bool isOnPseudoFileSystem(int fd);

}  // namespace SafeFs
