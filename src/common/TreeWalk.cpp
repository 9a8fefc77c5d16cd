/*
 * Walks a directory tree depth-first without recursion, keeping one open directory stream per
 * level on a stack. The callback sees every entry before its children and, with postOrder, sees
 * each directory again once its listing ends. SkipChildren keeps a directory closed, and Stop ends
 * the walk. Each directory is opened relative to its parent's descriptor without following links,
 * and it is entered only when its inode and device match what was stat'ed and it is not on a
 * pseudo file system.
 */
#include "TreeWalk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <linux/magic.h>
#include <vector>

namespace TreeWalk {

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

bool isOnPseudoFileSystem(int fd) {
  struct statfs sf {};
  // A file system whose type cannot be read counts as pseudo, so it is not entered.
  if (fstatfs(fd, &sf) != 0) return true;
  return isPseudoFileSystem(long(sf.f_type));
}

namespace {
// One directory being read: its stream, its path, the stat it was checked against and its depth.
struct Frame {
  DIR* dir;
  std::string path;
  struct stat st;
  int depth;
  int parentFd;
  std::string name;
};
}  // namespace

bool walk(const std::string& root, const Options& options,
          const std::function<Action(const Entry&, bool post)>& visit) {
  struct stat rst {};
  if (::lstat(root.c_str(), &rst) != 0) return false;
  if (S_ISLNK(rst.st_mode) && options.followRootLink) {
    struct stat target {};
    // A root link is followed only when it leads to a directory; otherwise the link itself is what
    // is visited.
    if (::stat(root.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) rst = target;
  }
  const std::string rootName = root.substr(root.find_last_of('/') == std::string::npos ? 0 : root.find_last_of('/') + 1);
  Entry re{root, rootName.c_str(), rst, 0, -1};
  const Action first = visit(re, false);
  if (first == Action::Stop) return false;
  if (!S_ISDIR(rst.st_mode) || first == Action::SkipChildren) return true;

  const int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options.followRootLink ? 0 : O_NOFOLLOW);
  int rfd = ::open(root.c_str(), openFlags);
  if (rfd < 0) return false;
  struct stat check {};
  // The opened root must be the one just stat'ed and visited; a different inode or device means it
  // changed in between.
  if (::fstat(rfd, &check) != 0 || check.st_ino != rst.st_ino || check.st_dev != rst.st_dev ||
      isOnPseudoFileSystem(rfd)) {
    ::close(rfd);
    return false;
  }
  DIR* rdir = ::fdopendir(rfd);
  if (!rdir) {
    ::close(rfd);
    return false;
  }
  const dev_t rootDev = rst.st_dev;
  std::vector<Frame> stack;
  // fdopendir now owns rfd, and closedir releases it. The root "/" is kept as an empty path so its
  // children read "/etc", not "//etc".
  stack.push_back(Frame{rdir, root == "/" ? std::string() : root, rst, 0, -1, rootName});
  bool stopped = false;

  while (!stack.empty() && !stopped) {
    Frame& top = stack.back();
    errno = 0;
    const dirent* de = ::readdir(top.dir);
    if (!de) {
      Frame done = std::move(stack.back());
      stack.pop_back();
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
    // An entry that is gone or cannot be stat'ed by the time it is reached is skipped silently.
    if (::fstatat(dfd, name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // name points into e.path, so it is valid only while this Entry lives.
    e.name = e.path.c_str() + top.path.size() + 1;
    const Action a = visit(e, false);
    if (a == Action::Stop) {
      stopped = true;
      break;
    }
    if (!S_ISDIR(e.st.st_mode) || a == Action::SkipChildren) continue;
    // With sameFileSystem set, a directory on another device is still visited but not entered.
    if (options.sameFileSystem && e.st.st_dev != rootDev) continue;
    const int cfd = ::openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (cfd < 0) continue;
    struct stat cst {};
    if (::fstat(cfd, &cst) != 0 || cst.st_ino != e.st.st_ino || cst.st_dev != e.st.st_dev ||
        isOnPseudoFileSystem(cfd)) {
      ::close(cfd);
      continue;
    }
    DIR* cdir = ::fdopendir(cfd);
    if (!cdir) {
      ::close(cfd);
      continue;
    }
    const int depth = e.depth;
    std::string childName = name;
    stack.push_back(Frame{cdir, std::move(e.path), cst, depth, dfd, std::move(childName)});
  }
  // After Stop, the frames still open are closed here.
  for (Frame& f : stack) ::closedir(f.dir);
  return !stopped;
}

}  // namespace TreeWalk
