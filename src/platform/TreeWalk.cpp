/*
 * Walks a file tree with an explicit stack of open folder streams instead of recursion. walk and
 * walkAt reach the root without following links above it, lstat it, open it when it is a folder
 * and pass the descriptor, any open error and the stat to walkFrom. walkFrom visits the root,
 * checks that the opened descriptor is still the object that was stat'd, then reads one entry at a
 * time from the top frame and pushes a frame for each child folder it may enter. A frame whose
 * listing ends is popped, reported again when postOrder asks, and closed.
 */
#include "TreeWalk.h"

#include "SafeFs.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace TreeWalk {

bool isPseudoFileSystem(long t) { return SafeFs::isPseudoFileSystem(t); }

bool isOnPseudoFileSystem(int fd) { return SafeFs::isOnPseudoFileSystem(fd); }

namespace {
// One folder being listed: its stream, which owns the descriptor, its path ("" for "/"), the stat
// taken when it was entered, its depth, its parent's descriptor and its own name, which the
// post-order Entry points into.
struct Frame {
  DIR* dir;
  std::string path;
  struct stat st;
  int depth;
  int parentFd;
  std::string name;
};
}  // namespace

namespace {

bool walkFrom(SafeFs::Fd rootFd, int rootError, const struct stat& rst, const std::string& root,
              const Options& options, const std::function<Action(const Entry&, bool post)>& visit);

}  // namespace

bool walk(const std::string& root, const Options& options,
          const std::function<Action(const Entry&, bool post)>& visit) {
  // The root is reached without following a link in any folder above it: only the root itself
  // may be a link, and only when asked.
  struct stat rst {};
  SafeFs::Fd rootFd;
  SafeFs::Parent parent;
  // A root made only of slashes has no parent to open it from, so it is opened whole. Any other
  // root is split into its parent folder and last name, so that the last component can be lstat'd
  // and followed only when asked.
  if (root.find_first_not_of('/') == std::string::npos) {
    rootFd = SafeFs::openPath(root, O_RDONLY | O_DIRECTORY);
    if (!rootFd.valid() || ::fstat(rootFd.get(), &rst) != 0) return false;
  } else {
    parent = SafeFs::openParent(root);
    if (!parent.valid() || ::fstatat(parent.dir.get(), parent.name.c_str(), &rst, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    // A link to a folder takes the target's stat, so the identity check in walkFrom compares
    // against the folder reached through the link. A link to anything else keeps its lstat and is
    // visited but not entered.
    if (S_ISLNK(rst.st_mode) && options.followRootLink) {
      struct stat target {};
      if (::fstatat(parent.dir.get(), parent.name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode)) rst = target;
    }
  }
  int rootError = 0;
  // The open error is kept rather than acted on here, so that walkFrom can visit the root first
  // and then tell cannotEnter.
  if (!rootFd.valid() && S_ISDIR(rst.st_mode)) {
    rootFd.reset(::openat(parent.dir.get(), parent.name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options.followRootLink ? 0 : O_NOFOLLOW)));
    if (!rootFd.valid()) rootError = errno;
  }
  return walkFrom(std::move(rootFd), rootError, rst, root, options, visit);
}

bool walkAt(int dirFd, const std::string& name, const std::string& displayPath, const Options& options,
            const std::function<Action(const Entry&, bool post)>& visit) {
  struct stat rst {};
  // name must be a single component inside dirFd, so the walk cannot start above or beside the
  // caller's folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "..") return false;
  if (::fstatat(dirFd, name.c_str(), &rst, AT_SYMLINK_NOFOLLOW) != 0) return false;
  SafeFs::Fd rootFd;
  int rootError = 0;
  if (S_ISDIR(rst.st_mode)) {
    rootFd.reset(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!rootFd.valid()) rootError = errno;
  }
  return walkFrom(std::move(rootFd), rootError, rst, displayPath, options, visit);
}

namespace {

bool walkFrom(SafeFs::Fd rootFd, int rootError, const struct stat& rst, const std::string& root,
              const Options& options, const std::function<Action(const Entry&, bool post)>& visit) {
  // The text after the last slash: "/home/a" gives "a", "a" gives "a", "/" gives "".
  const std::string rootName = root.substr(root.find_last_of('/') == std::string::npos ? 0 : root.find_last_of('/') + 1);
  Entry re{root, rootName.c_str(), rst, 0, -1};
  const Action first = visit(re, false);
  if (first == Action::Stop) return false;
  if (!S_ISDIR(rst.st_mode) || first == Action::SkipChildren) return true;

  auto leftOut = [&options](const Entry& e, int error) {
    if (options.cannotEnter) options.cannotEnter(e, error);
  };
  if (!rootFd.valid()) {
    leftOut(re, rootError);
    return false;
  }
  struct stat check {};
  // A folder swapped between the lstat and the open is reported with error 0 and is not listed.
  if (::fstat(rootFd.get(), &check) != 0 || check.st_ino != rst.st_ino || check.st_dev != rst.st_dev) {
    leftOut(re, 0);
    return false;
  }
  if (isOnPseudoFileSystem(rootFd.get())) return false;
  const int rfd = rootFd.release();
  DIR* rdir = ::fdopendir(rfd);
  if (!rdir) {
    leftOut(re, errno);
    ::close(rfd);
    return false;
  }
  const dev_t rootDev = rst.st_dev;
  std::vector<Frame> stack;
  // "/" is kept as an empty path so that its children become "/name" and not "//name".
  stack.push_back(Frame{rdir, root == "/" ? std::string() : root, rst, 0, -1, rootName});
  bool stopped = false;

  while (!stack.empty() && !stopped) {
    Frame& top = stack.back();
    // readdir returns null both at the end and on an error, so only a nonzero errno marks a
    // listing that was cut short.
    errno = 0;
    const dirent* de = ::readdir(top.dir);
    if (!de) {
      const int listError = errno;
      Frame done = std::move(stack.back());
      stack.pop_back();
      if (listError != 0) {
        const Entry e{done.path.empty() ? std::string("/") : done.path, done.name.c_str(), done.st, done.depth,
                      stack.empty() ? -1 : ::dirfd(stack.back().dir)};
        leftOut(e, listError);
      }
      if (options.postOrder) {
        Entry e{done.path.empty() ? std::string("/") : done.path, done.name.c_str(), done.st, done.depth,
                stack.empty() ? -1 : ::dirfd(stack.back().dir)};
        if (visit(e, true) == Action::Stop) stopped = true;
      }
      ::closedir(done.dir);
      continue;
    }
    const char* name = de->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const int dfd = ::dirfd(top.dir);
    Entry e{top.path + "/" + name, nullptr, {}, top.depth + 1, dfd};
    // An entry gone between the listing and the lstat is skipped without a report.
    if (::fstatat(dfd, name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    e.name = e.path.c_str() + top.path.size() + 1;
    const Action a = visit(e, false);
    if (a == Action::Stop) {
      stopped = true;
      break;
    }
    if (!S_ISDIR(e.st.st_mode) || a == Action::SkipChildren) continue;
    // A folder on another device, or a mount point on the same device, is visited but not entered,
    // and cannotEnter is not told.
    if (options.sameFileSystem && (e.st.st_dev != rootDev || SafeFs::isMountPointAt(dfd, name))) continue;
    const int cfd = ::openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (cfd < 0) {
      leftOut(e, errno);
      continue;
    }
    struct stat cst {};
    if (::fstat(cfd, &cst) != 0 || cst.st_ino != e.st.st_ino || cst.st_dev != e.st.st_dev) {
      ::close(cfd);
      leftOut(e, 0);
      continue;
    }
    if (isOnPseudoFileSystem(cfd)) {
      ::close(cfd);
      continue;
    }
    DIR* cdir = ::fdopendir(cfd);
    if (!cdir) {
      const int error = errno;
      ::close(cfd);
      leftOut(e, error);
      continue;
    }
    const int depth = e.depth;
    std::string childName = name;
    // push_back may invalidate top, but nothing uses it afterwards: the next pass takes
    // stack.back() again, so this child is listed before its siblings.
    stack.push_back(Frame{cdir, std::move(e.path), cst, depth, dfd, std::move(childName)});
  }
  // After a Stop, the frames still open are closed here.
  for (Frame& f : stack) ::closedir(f.dir);
  return !stopped;
}

}  // namespace

}  // namespace TreeWalk
