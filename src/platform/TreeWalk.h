#pragma once
#include <functional>
#include <string>
#include <sys/stat.h>

// An iterative walk of a file tree that never follows a symbolic link (the root is reached through
// SafeFs, without a link in any folder above it), opens every folder relative to its parent's
// descriptor (checked to be the folder that was seen), stays on the mount it started on and never
// enters pseudo file systems (proc, sysfs, cgroup, …). Deep trees cost one
// open descriptor per level and no stack frames.
namespace TreeWalk {

struct Entry {
  std::string path;   // full path (root path + names)
  const char* name;   // last component
  struct stat st;     // lstat of the entry
  int depth;          // 0 for the root
  int parentFd;       // descriptor of the folder holding it (-1 for the root)
};

enum class Action { Continue, SkipChildren, Stop };

struct Options {
  bool followRootLink = false;  // a root that is a link to a folder is entered
  bool sameFileSystem = true;
  bool postOrder = false;       // also report each folder after its contents (visit's post = true)
  // Told of each folder to be entered (the root included) whose content is left out, or left out
  // in part, because it could not be opened or read through (error: errno; 0 when it turned into
  // another object before it was opened). Folders skipped on purpose (SkipChildren, other mounts,
  // pseudo file systems) are not told.
  std::function<void(const Entry& folder, int error)> cannotEnter;
};

// visit(entry, post): post is false on the way in (every entry) and true after a folder's contents.
// Returns false when the root could not be read or the walk was stopped.
bool walk(const std::string& root, const Options& options,
          const std::function<Action(const Entry&, bool post)>& visit);

// The same for the entry name inside the folder dirFd (reached by the caller through SafeFs);
// displayPath names it in the entries' paths. followRootLink does not apply.
bool walkAt(int dirFd, const std::string& name, const std::string& displayPath, const Options& options,
            const std::function<Action(const Entry&, bool post)>& visit);

// Whether a file-system type (statfs f_type) is a pseudo file system that holds no user data.
bool isPseudoFileSystem(long fsType);
bool isOnPseudoFileSystem(int fd);

}  // namespace TreeWalk
