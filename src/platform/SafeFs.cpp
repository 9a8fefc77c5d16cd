/*
 * Opens, checks and removes files beneath a folder without following symbolic links and, when
 * asked, without leaving the starting mount; it also runs work with another user's file-system
 * rights. Relative paths are split into components and opened with openat2 under RESOLVE_BENEATH
 * and RESOLVE_NO_SYMLINKS where the kernel has it, else walked one component at a time with
 * O_NOFOLLOW. Failures come back as a Problem plus errno in an optional Failure. Recorded device
 * and inode numbers are checked again around each open or removal, so a name swapped in between is
 * refused as Changed. removeTree deletes depth first from a stack of open directory streams.
 */
#include "SafeFs.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace SafeFs {

Fd& Fd::operator=(Fd&& o) noexcept {
  // Takes o's descriptor and closes the one held before; a self-move leaves the descriptor
  // untouched.
  if (this != &o) reset(o.release());
  return *this;
}

// The caller becomes responsible for closing the returned descriptor; this Fd is left holding -1.
int Fd::release() {
  const int f = fd_;
  fd_ = -1;
  return f;
}

void Fd::reset(int fd) {
  // Only a held descriptor is closed, so reset(-1) just empties the Fd.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

const char* describe(Problem p) {
  switch (p) {
    case Problem::None: return "ok";
    case Problem::NotFound: return "does not exist";
    case Problem::Link: return "is reached through a symbolic link; left alone";
    case Problem::OtherMount: return "is on another file system or is a mount point; left alone";
    case Problem::Changed: return "changed since it was chosen; left alone";
    case Problem::NotFolder: return "is not a folder";
    case Problem::NotPlain: return "is not a regular file or folder; left alone";
    case Problem::Denied: return "permission denied";
    case Problem::Invalid: return "is not a usable path";
    case Problem::Cancelled: return "cancelled";
    case Problem::Io: return "input/output error";
  }
  return "failed";
}

std::string Failure::message() const {
  std::string m = path.empty() ? std::string() : path + ": ";
  // Only an Io failure with an errno shows the system's text; any other problem uses describe even
  // when errno is set, e.g. {Denied, EACCES, "/x"} gives "/x: permission denied".
  if (problem == Problem::Io && error != 0) return m + std::strerror(error);
  return m + describe(problem);
}

// Only the first failure is described; an empty string means nothing failed.
std::string RemoveResult::message() const { return failures.empty() ? std::string() : failures.front().message(); }

namespace {

// -1 not yet known, 0 absent (or turned off), 1 present.
std::atomic<int> g_openat2{-1};

void setWhy(Failure* why, Problem p, int error, const std::string& path) {
  // Every report is optional: with a null why nothing is recorded.
  if (!why) return;
  why->problem = p;
  why->error = error;
  why->path = path;
}

Problem fromErrno(int e) {
  // Any code not listed, EINVAL included, becomes Io.
  switch (e) {
    case 0: return Problem::None;
    case ENOENT: return Problem::NotFound;
    case ELOOP: return Problem::Link;
    case EXDEV: return Problem::OtherMount;
    case ENOTDIR: return Problem::NotFolder;
    case EACCES:
    case EPERM: return Problem::Denied;
    default: return Problem::Io;
  }
}

bool isDotDot(const std::string& c) { return c == ".."; }

// Splits a relative path into its components ("" and "." dropped); false when one is "..".
bool split(const std::string& rel, std::vector<std::string>& out) {
  // Empty and "." pieces are skipped, so "a//./b/" gives {"a","b"}, "" gives no components and
  // returns true, and "a/../b" returns false.
  size_t i = 0;
  while (i <= rel.size()) {
    const size_t slash = rel.find('/', i);
    const size_t end = slash == std::string::npos ? rel.size() : slash;
    std::string c = rel.substr(i, end - i);
    if (isDotDot(c)) return false;
    if (!c.empty() && c != ".") out.push_back(std::move(c));
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  return true;
}

std::string join(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) {
    if (!s.empty()) s += '/';
    s += p;
  }
  return s;
}

int finalFlags(int flags) {
  // O_NOFOLLOW on every final open keeps the last component from being followed; non-O_PATH opens
  // also get O_NONBLOCK, so a FIFO opens at once, and O_NOCTTY, so a terminal never becomes the
  // controlling one.
  int f = flags | O_NOFOLLOW | O_CLOEXEC;
  if (!(f & O_PATH)) f |= O_NOCTTY | O_NONBLOCK;
  return f;
}

bool openat2Available() {
  int v = g_openat2.load();
  // The probe opens "/" with RESOLVE_NO_SYMLINKS. The compare-exchange stores only while the state
  // is still unknown, so a value set meanwhile, e.g. by setUseOpenat2(false), wins, and the reload
  // returns whichever value stands.
  if (v < 0) {
    struct open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    v = fd >= 0 ? 1 : 0;
    if (fd >= 0) ::close(static_cast<int>(fd));
    int expected = -1;
    g_openat2.compare_exchange_strong(expected, v);
    v = g_openat2.load();
  }
  return v == 1;
}

// After a failed open of the last component, tells a link from other refusals.
Problem classify(int dirFd, const std::string& name, int e) {
  // Opening a link with O_NOFOLLOW fails with one of these codes; looking at the name without
  // following tells a real link from a non-folder; ELOOP still counts as Link when that look
  // fails.
  if (e == ELOOP || e == ENOTDIR || e == EMLINK) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return Problem::Link;
    if (e == ELOOP) return Problem::Link;
  }
  return fromErrno(e);
}

// The openat walk: one component at a time, each opened O_PATH | O_NOFOLLOW relative to the one
// before, with the mount checked on every step when it must not be left.
Fd walkOpen(int dirFd, const std::vector<std::string>& comps, int flags, Mounts mounts, Failure* why,
            const std::string& shown, mode_t mode) {
  struct stat start {};
  // The starting folder's device is the reference every later step is compared with.
  if (mounts == Mounts::Stay && ::fstat(dirFd, &start) != 0) {
    setWhy(why, fromErrno(errno), errno, shown);
    return Fd();
  }
  Fd held;
  int at = dirFd;
  for (size_t i = 0; i + 1 < comps.size(); ++i) {
    // Components before the last are opened O_PATH, so they only need to be searchable, never
    // readable.
    const int fd = ::openat(at, comps[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int e = errno;
      setWhy(why, classify(at, comps[i], e), e, shown);
      return Fd();
    }
    Fd next(fd);
    if (mounts == Mounts::Stay) {
      struct stat st {};
      // A bind mount of the same file system has the same device, so isMountRoot is checked as
      // well.
      if (::fstat(fd, &st) != 0 || st.st_dev != start.st_dev || isMountRoot(fd)) {
        setWhy(why, Problem::OtherMount, EXDEV, shown);
        return Fd();
      }
    }
    held = std::move(next);
    at = held.get();
  }
  // Only the last component gets the caller's flags and mode, already given O_NOFOLLOW by
  // finalFlags.
  const int fd = ::openat(at, comps.back().c_str(), flags, mode);
  if (fd < 0) {
    const int e = errno;
    setWhy(why, classify(at, comps.back(), e), e, shown);
    return Fd();
  }
  Fd out(fd);
  if (mounts == Mounts::Stay) {
    struct stat st {};
    // For the final component only a folder is tested as a mount root; any other file is checked
    // by device alone.
    if (::fstat(fd, &st) != 0 || st.st_dev != start.st_dev || (S_ISDIR(st.st_mode) && isMountRoot(fd))) {
      setWhy(why, Problem::OtherMount, EXDEV, shown);
      return Fd();
    }
  }
  return out;
}

// Whether a component of comps beneath dirFd is a symbolic link: tells a link in the way from a
// plain refusal of a non-folder after openat2 said ENOTDIR.
bool linkOnTheWay(int dirFd, const std::vector<std::string>& comps) {
  Fd held;
  int at = dirFd;
  // Stops with false at the first component that cannot be looked at, or that is neither a link
  // nor a folder.
  for (const std::string& c : comps) {
    struct stat st {};
    if (::fstatat(at, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
    if (!S_ISDIR(st.st_mode)) return false;
    const int fd = ::openat(at, c.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    held.reset(fd);
    at = fd;
  }
  return false;
}

}  // namespace

bool usesOpenat2() { return openat2Available(); }

void setUseOpenat2(bool use) {
  // Turning it on resets the state to unknown and probes again, so it only takes effect where the
  // kernel has openat2.
  if (!use) {
    g_openat2.store(0);
    return;
  }
  g_openat2.store(-1);
  openat2Available();
}

Fd openBeneath(int dirFd, const std::string& relPath, int flags, Mounts mounts, Failure* why, mode_t mode) {
  std::vector<std::string> comps;
  // An absolute path or any ".." component is refused before the kernel is asked, as Invalid with
  // EINVAL.
  if ((!relPath.empty() && relPath.front() == '/') || !split(relPath, comps)) {
    setWhy(why, Problem::Invalid, EINVAL, relPath);
    return Fd();
  }
  const int f = finalFlags(flags);
  // openat2 refuses a nonzero mode without O_CREAT or O_TMPFILE, so the mode is dropped for plain
  // opens.
  if (!(f & (O_CREAT | O_TMPFILE))) mode = 0;
  // A path of only "", "." or slashes reopens dirFd itself with the final flags.
  if (comps.empty()) {
    const int fd = ::openat(dirFd, ".", f, mode);
    if (fd < 0) setWhy(why, fromErrno(errno), errno, relPath);
    return Fd(fd);
  }
  const std::string joined = join(comps);
  // A path longer than the kernel takes in one call is walked a component at a time instead.
  if (openat2Available() && joined.size() < PATH_MAX) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(static_cast<unsigned>(f));
    how.mode = mode;
    // RESOLVE_NO_MAGICLINKS also refuses /proc-style links, and RESOLVE_NO_XDEV refuses any mount
    // crossing, bind mounts included.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS |
                  (mounts == Mounts::Stay ? RESOLVE_NO_XDEV : 0);
    // After 16 consecutive EAGAIN or EINTR results the loop ends and the component walk below is
    // used.
    for (int attempt = 0; attempt < 16; ++attempt) {
      const long fd = ::syscall(SYS_openat2, dirFd, joined.c_str(), &how, sizeof how);
      if (fd >= 0) return Fd(static_cast<int>(fd));
      const int e = errno;
      // EAGAIN: a rename raced the lookup; the kernel asks for another try.
      if (e == EAGAIN || e == EINTR) continue;
      // ENOSYS or E2BIG turns openat2 off for the whole process, so later calls go straight to the
      // walk.
      if (e == ENOSYS || e == E2BIG) {
        g_openat2.store(0);
        break;
      }
      Problem p = fromErrno(e);
      // openat2 does not say which component was refused; ENOTDIR is reported as Link only when
      // linkOnTheWay finds a link among the components.
      if (e == ELOOP || (e == ENOTDIR && linkOnTheWay(dirFd, comps))) p = Problem::Link;
      setWhy(why, p, e, relPath);
      return Fd();
    }
  }
  // Reached when openat2 is missing, the joined path is PATH_MAX or longer, or openat2 gave up.
  return walkOpen(dirFd, comps, f, mounts, why, relPath, mode);
}

Fd openPath(const std::string& path, int flags, Mounts mounts, Failure* why, mode_t mode) {
  if (path.empty()) {
    setWhy(why, Problem::Invalid, EINVAL, path);
    return Fd();
  }
  // A relative path is resolved beneath the current folder; on failure why->path is set back to
  // the path as given.
  if (path.front() != '/') {
    Fd out = openBeneath(AT_FDCWD, path, flags, mounts, why, mode);
    if (why && !out.valid()) why->path = path;
    return out;
  }
  Fd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) {
    setWhy(why, fromErrno(errno), errno, path);
    return Fd();
  }
  // Leading slashes are stripped, so "//a" opens "a" beneath "/", and "/" alone opens the root
  // folder itself.
  size_t first = path.find_first_not_of('/');
  Fd out = openBeneath(root.get(), first == std::string::npos ? std::string() : path.substr(first), flags, mounts,
                       why, mode);
  if (why && !out.valid()) why->path = path;
  return out;
}

Parent openParent(const std::string& path, Mounts mounts, Failure* why) {
  Parent out;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  // Refused: "", "/", "." and any path ending in "." or "..", such as "a/..".
  if (p.empty() || p == "/" || name.empty() || name == "." || name == "..") {
    setWhy(why, Problem::Invalid, EINVAL, path);
    return out;
  }
  const std::string parent =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : p.substr(0, slash));
  Failure inner;
  out.dir = openPath(parent, O_RDONLY | O_DIRECTORY, mounts, &inner);
  // A folder that may be searched but not read still serves for the *at calls.
  if (!out.dir.valid() && inner.problem == Problem::Denied)
    out.dir = openPath(parent, O_PATH | O_DIRECTORY, mounts, &inner);
  if (!out.dir.valid()) {
    setWhy(why, inner.problem, inner.error, path);
    return out;
  }
  out.name = std::move(name);
  return out;
}

// AT_SYMLINK_NOFOLLOW makes a link report itself instead of its target; on failure why names only
// the entry.
bool statAt(int dirFd, const std::string& name, struct stat& st, Failure* why) {
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  setWhy(why, fromErrno(errno), errno, name);
  return false;
}

bool isStill(int dirFd, const std::string& name, const Identity& recorded, struct stat* now, Failure* why) {
  struct stat st {};
  if (!statAt(dirFd, name, st, why)) return false;
  if (now) *now = st;
  // now is filled before the comparison, even when it fails; an unknown recorded identity only
  // requires that the entry exists.
  if (recorded.known() && !recorded.matches(st)) {
    setWhy(why, Problem::Changed, 0, name);
    return false;
  }
  return true;
}

Fd openChosen(int dirFd, const std::string& name, int flags, const Identity& recorded, Failure* why,
              struct stat* opened) {
  struct stat st {};
  if (!isStill(dirFd, name, recorded, &st, why)) return Fd();
  // The look does not follow, so a link shows up as a link and is refused here.
  if (S_ISLNK(st.st_mode)) {
    setWhy(why, Problem::Link, ELOOP, name);
    return Fd();
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    setWhy(why, Problem::NotPlain, 0, name);
    return Fd();
  }
  const int fd = ::openat(dirFd, name.c_str(), finalFlags(flags));
  if (fd < 0) {
    const int e = errno;
    // The name was swapped for a link between the look and the open.
    setWhy(why, e == ELOOP ? Problem::Changed : classify(dirFd, name, e), e, name);
    return Fd();
  }
  Fd out(fd);
  struct stat got {};
  // Comparing the opened descriptor with the earlier look catches a swap between fstatat and
  // openat.
  if (::fstat(fd, &got) != 0 || got.st_dev != st.st_dev || got.st_ino != st.st_ino) {
    setWhy(why, Problem::Changed, 0, name);
    return Fd();
  }
  if (opened) *opened = got;
  return out;
}

bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  // Non-blocking: a pipe opens at once and is then refused as what it is.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  // The size is checked up front and again while reading, so a file of 12 bytes against a maxBytes
  // of 10 fails; on any false return out is left empty.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxBytes) return false;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Grown past the limit since it was looked at, or unreadable.
    if (n < 0 || out.size() + size_t(n) > maxBytes) {
      out.clear();
      return false;
    }
    if (n == 0) return true;
    out.append(chunk, size_t(n));
  }
}

bool isMountRoot(int fd) {
  struct statx sx {};
  // AT_EMPTY_PATH makes statx look at fd itself; the mount-root attribute is trusted only when the
  // mask says the kernel reports it.
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: a folder whose parent is on another device is a mount root.
  struct stat self {}, up {};
  // A failed stat counts as a mount root, so callers refuse; a folder with the same inode as its
  // parent is "/", which is its own parent.
  if (::fstat(fd, &self) != 0 || ::fstatat(fd, "..", &up, 0) != 0) return true;
  return self.st_dev != up.st_dev || (self.st_ino == up.st_ino);
}

bool isMountPointAt(int dirFd, const std::string& name) {
  struct statx sx {};
  // AT_NO_AUTOMOUNT keeps the look from triggering an automount; a failed look answers false, and
  // the later open then reports the problem.
  if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &sx) != 0) return false;
  if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat parent {};
  // A failed fstat of the holder counts as a mount point, so the entry is left alone.
  if (::fstat(dirFd, &parent) != 0) return true;
  return makedev(sx.stx_dev_major, sx.stx_dev_minor) != parent.st_dev;
}

bool isPseudoFileSystem(long t) {
  switch (static_cast<unsigned long>(t)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case 0x62656570UL:  // configfs
    case 0x65735543UL:  // fusectl
    case 0x19800202UL:  // mqueue
    case 0x6e736673UL:  // nsfs
      return true;
    default:
      return false;
  }
}

// Used by TreeRemover::run on the top folder, so it never descends into kernel interface file
// systems; a failed fstatfs counts as pseudo.
bool isOnPseudoFileSystem(int fd) {
  struct statfs sf {};
  if (::fstatfs(fd, &sf) != 0) return true;
  return isPseudoFileSystem(long(sf.f_type));
}

namespace {

// One open folder on the removal stack; dir is owned by the frame and closed when the frame is
// finished or abandoned.
struct Frame {
  DIR* dir = nullptr;
  std::string path;
  std::string name;  // inside the frame below (or the top's parent)
  struct stat st {};
  bool childLeft = false;  // something inside stays, so the folder cannot go
};

// Walks one tree depth first and appends to r_.failures; removeTree sets ok from those failures
// afterwards.
class TreeRemover {
 public:
  TreeRemover(const RemoveOptions& o, RemoveResult& r) : o_(o), r_(r) {}

  void run(int parentFd, const std::string& name, const Identity& recorded, const std::string& shown);

 private:
  void fail(Problem p, int e, const std::string& path) {
    r_.ok = false;
    r_.failures.push_back(Failure{p, e, path});
  }
  bool removeOne(int dirFd, const char* name, const struct stat& st, const std::string& path);
  bool removeFolderEntry(int dirFd, const std::string& name, const struct stat& st, const std::string& path);
  bool cancelled() const { return o_.cancel && o_.cancel->load(); }

  const RemoveOptions& o_;
  RemoveResult& r_;
};

bool TreeRemover::removeOne(int dirFd, const char* name, const struct stat& st, const std::string& path) {
  if (o_.removeEntry) {
    Failure why;
    if (!o_.removeEntry(dirFd, name, st, path, why)) {
      // A callback that fails without a reason is recorded as Io, and a failure naming only the
      // bare entry, or nothing, is given the full shown path.
      if (why.problem == Problem::None) why.problem = Problem::Io;
      if (why.path.empty() || why.path == name) why.path = path;
      r_.ok = false;
      r_.failures.push_back(std::move(why));
      return false;
    }
  } else {
    Failure why;
    if (!isStill(dirFd, name, Identity::of(st), nullptr, &why)) {
      // The entry was seen moments before, so its absence now is reported as Changed instead of
      // NotFound.
      fail(why.problem == Problem::NotFound ? Problem::Changed : why.problem, why.error, path);
      return false;
    }
    if (::unlinkat(dirFd, name, 0) != 0) {
      fail(fromErrno(errno), errno, path);
      return false;
    }
  }
  ++r_.removedCount;
  if (o_.removed) o_.removed(path, false);
  return true;
}

bool TreeRemover::removeFolderEntry(int dirFd, const std::string& name, const struct stat& st,
                                    const std::string& path) {
  Failure why;
  if (!isStill(dirFd, name, Identity::of(st), nullptr, &why)) {
    // Any failure of the check, including a missing entry, is reported as Changed with its errno
    // kept.
    fail(Problem::Changed, why.error, path);
    return false;
  }
  if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
    fail(fromErrno(errno), errno, path);
    return false;
  }
  ++r_.removedCount;
  if (o_.removed) o_.removed(path, true);
  return true;
}

void TreeRemover::run(int parentFd, const std::string& name, const Identity& recorded, const std::string& shown) {
  // The name must be a single entry of parentFd; anything with a slash or a dot name is Invalid.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    fail(Problem::Invalid, EINVAL, shown);
    return;
  }
  struct stat st {};
  Failure why;
  if (!isStill(parentFd, name, recorded, &st, &why)) {
    fail(why.problem, why.error, shown);
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    // With keepTop only a folder's contents go, so a top that is not a folder is a failure and is
    // left in place.
    if (o_.keepTop) {
      fail(Problem::NotFolder, ENOTDIR, shown);
      return;
    }
    removeOne(parentFd, name.c_str(), st, shown);
    return;
  }
  // A mount point at the top is refused before it is even opened.
  if (isMountPointAt(parentFd, name)) {
    fail(Problem::OtherMount, EXDEV, shown);
    return;
  }
  Fd top(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!top.valid()) {
    const int e = errno;
    fail(e == ELOOP || e == ENOTDIR ? Problem::Changed : fromErrno(e), e, shown);
    return;
  }
  struct stat got {};
  // The descriptor must be the entry that isStill just looked at; otherwise a swap happened in
  // between.
  if (::fstat(top.get(), &got) != 0 || got.st_dev != st.st_dev || got.st_ino != st.st_ino) {
    fail(Problem::Changed, 0, shown);
    return;
  }
  if (isOnPseudoFileSystem(top.get())) {
    fail(Problem::OtherMount, EXDEV, shown);
    return;
  }
  DIR* d = ::fdopendir(top.get());
  if (!d) {
    fail(fromErrno(errno), errno, shown);
    return;
  }
  // fdopendir now owns the descriptor, so top must give it up; on the failure above, top still
  // closes it.
  top.release();
  std::vector<Frame> stack;
  stack.push_back(Frame{d, shown, name, st, false});

  while (!stack.empty()) {
    if (cancelled()) {
      // Cancellation is recorded once, against the top's path; the open streams are closed after
      // the loop.
      fail(Problem::Cancelled, ECANCELED, stack.front().path);
      break;
    }
    Frame& f = stack.back();
    // readdir returns null both at the end and on error, and only a set errno tells them apart.
    errno = 0;
    const dirent* de = ::readdir(f.dir);
    if (!de) {
      if (errno != 0) {
        fail(fromErrno(errno), errno, f.path);
        f.childLeft = true;
      }
      Frame done = std::move(stack.back());
      stack.pop_back();
      ::closedir(done.dir);
      // The holder is the folder containing the finished one, or parentFd for the top; it is still
      // open because only the finished frame was closed.
      const int holder = stack.empty() ? parentFd : ::dirfd(stack.back().dir);
      // childLeft passes upwards, e.g. with a/b/c where c could not go: b is kept, so a is kept
      // too.
      if (done.childLeft) {
        if (!stack.empty()) stack.back().childLeft = true;
        continue;
      }
      if (stack.empty() && o_.keepTop) continue;
      if (!removeFolderEntry(holder, done.name, done.st, done.path) && !stack.empty()) stack.back().childLeft = true;
      continue;
    }
    const char* n = de->d_name;
    // Skips "." and ".." only; other names starting with a dot are removed like any entry.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    const int dfd = ::dirfd(f.dir);
    std::string path = f.path + "/" + n;
    struct stat est {};
    if (::fstatat(dfd, n, &est, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone already
      fail(fromErrno(errno), errno, path);
      f.childLeft = true;
      continue;
    }
    if (!S_ISDIR(est.st_mode)) {
      if (!removeOne(dfd, n, est, path)) f.childLeft = true;
      continue;
    }
    // A different device means another mount; isMountPointAt also catches a bind mount of the same
    // device.
    if (est.st_dev != f.st.st_dev || isMountPointAt(dfd, n)) {
      fail(Problem::OtherMount, EXDEV, path);
      f.childLeft = true;
      continue;
    }
    const int cfd = ::openat(dfd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (cfd < 0) {
      const int e = errno;
      // ENOENT counts as Changed too, since the entry was there when looked at.
      fail(e == ELOOP || e == ENOTDIR || e == ENOENT ? Problem::Changed : fromErrno(e), e, path);
      f.childLeft = true;
      continue;
    }
    struct stat cst {};
    if (::fstat(cfd, &cst) != 0 || cst.st_dev != est.st_dev || cst.st_ino != est.st_ino) {
      ::close(cfd);
      fail(Problem::Changed, 0, path);
      f.childLeft = true;
      continue;
    }
    // fdopendir owns cfd on success; when it fails cfd is closed here.
    DIR* cd = ::fdopendir(cfd);
    if (!cd) {
      ::close(cfd);
      fail(fromErrno(errno), errno, path);
      f.childLeft = true;
      continue;
    }
    std::string childName = n;
    // The frame is handled on the next pass, which makes the walk depth first; f is not used after
    // this push, since push_back may move the frames.
    stack.push_back(Frame{cd, std::move(path), std::move(childName), cst, false});
  }
  // Frames remain here only after cancellation.
  for (Frame& f : stack) ::closedir(f.dir);
}

}  // namespace

RemoveResult removeTree(int parentFd, const std::string& name, const Identity& recorded,
                        const RemoveOptions& options, const std::string& displayPath) {
  RemoveResult r;
  TreeRemover(options, r).run(parentFd, name, recorded, displayPath.empty() ? name : displayPath);
  // ok depends only on whether any failure was recorded.
  r.ok = r.failures.empty();
  return r;
}

RemoveResult removeTree(const std::string& path, const Identity& recorded, const RemoveOptions& options) {
  Failure why;
  // The path up to the parent may cross mounts; run still keeps the removal itself on the tree's
  // own file system.
  Parent p = openParent(path, Mounts::Cross, &why);
  if (!p.valid()) {
    RemoveResult r;
    r.ok = false;
    why.path = path;
    r.failures.push_back(why);
    return r;
  }
  return removeTree(p.dir.get(), p.name, recorded, options, path);
}

UserRights UserRights::of(uid_t uid, bool* valid) {
  UserRights u;
  u.uid = uid;
  if (valid) *valid = false;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // A lookup error or an unknown uid returns with valid false and only uid set.
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return u;
  u.gid = pw.pw_gid;
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // The first try allows 64 groups; on overflow getgrouplist sets count to the number needed, e.g.
  // 70, and a second try with that size follows. If that also fails, the group list is left empty.
  if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) count = 0;
  }
  groups.resize(static_cast<size_t>(count));
  u.groups = std::move(groups);
  if (valid) *valid = true;
  return u;
}

namespace {

// Raw system calls: glibc's setgroups (and setuid and friends) apply to every thread of the
// process, while these change only the calling thread's credentials. Changing the file-system
// user from 0 also drops the capabilities that would let root pass the kernel's checks, and
// changing it back to 0 restores them.
bool setThreadRights(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  // An empty list clears every supplementary group.
  const gid_t* list = groups.empty() ? nullptr : groups.data();
  if (::syscall(SYS_setgroups, groups.size(), list) != 0) return false;
  ::syscall(SYS_setfsgid, gid);
  if (static_cast<gid_t>(::syscall(SYS_setfsgid, static_cast<gid_t>(-1))) != gid) return false;
  ::syscall(SYS_setfsuid, uid);
  return static_cast<uid_t>(::syscall(SYS_setfsuid, static_cast<uid_t>(-1))) == uid;
}

}  // namespace

ThreadRights::ThreadRights(const UserRights& who) {
  // Passing -1 changes nothing and returns the current file-system ids, which are kept for the
  // destructor.
  oldUid_ = static_cast<uid_t>(::syscall(SYS_setfsuid, static_cast<uid_t>(-1)));
  oldGid_ = static_cast<gid_t>(::syscall(SYS_setfsgid, static_cast<gid_t>(-1)));
  const int n = ::getgroups(0, nullptr);
  if (n < 0) return;
  oldGroups_.resize(static_cast<size_t>(n));
  // A failed read returns before anything is changed, so the destructor restores nothing.
  if (n > 0 && ::getgroups(n, oldGroups_.data()) != n) return;
  changed_ = true;
  valid_ = setThreadRights(who.uid, who.gid, who.groups);
}

ThreadRights::~ThreadRights() {
  // The earlier rights are restored whether or not taking the new ones succeeded; the result is
  // not checked.
  if (changed_) setThreadRights(oldUid_, oldGid_, oldGroups_);
}

bool runAs(const UserRights& who, const std::function<void()>& fn) {
  // uid 0 with gid 0 runs fn on the calling thread with its current rights; who.groups are not
  // applied.
  if (who.uid == 0 && who.gid == 0) {
    fn();
    return true;
  }
  bool took = false;
  std::exception_ptr thrown;
  // The rights change only on a new thread, which ends afterwards, so the caller's thread is never
  // affected. When they cannot be taken, fn is not run and false is returned. An exception from fn
  // is carried across the join and thrown in the caller.
  std::thread t([&] {
    if (!setThreadRights(who.uid, who.gid, who.groups)) return;
    took = true;
    try {
      fn();
    } catch (...) {
      thrown = std::current_exception();
    }
  });
  t.join();
  if (thrown) std::rethrow_exception(thrown);
  return took;
}

}  // namespace SafeFs
