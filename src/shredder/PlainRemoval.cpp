/*
 * Removes a single entry or a whole tree through SafeFs, via a descriptor of its parent folder and
 * only while the entry still matches the stat seen earlier, then hands that folder's descriptor to
 * the caller for a later sync.
 */
#include "PlainRemoval.h"

#include "SafeFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace PlainRemoval {

namespace {

// Gives the folder's descriptor away only on success and only once: a syncFd already set keeps its
// value.
bool finish(SafeFs::Parent& p, int* syncFd, bool ok) {
  if (ok && syncFd && *syncFd < 0) *syncFd = p.dir.release();
  return ok;
}

}  // namespace

bool removeEntry(const std::string& path, const struct stat& seen, int* syncFd) {
  SafeFs::Parent p = SafeFs::openParent(path);
  if (!p.valid()) return false;
  struct stat now {};
  if (!SafeFs::isStill(p.dir.get(), p.name, SafeFs::Identity::of(seen), &now)) return false;
  // A folder that is a mount point stays, so a removal never reaches another file system.
  if (S_ISDIR(now.st_mode) && SafeFs::isMountPointAt(p.dir.get(), p.name)) return false;
  const bool ok = ::unlinkat(p.dir.get(), p.name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0;
  return finish(p, syncFd, ok);
}

bool removeTree(const std::string& path, const struct stat& seen, int* syncFd) {
  SafeFs::Parent p = SafeFs::openParent(path);
  if (!p.valid()) return false;
  const bool ok = SafeFs::removeTree(p.dir.get(), p.name, SafeFs::Identity::of(seen), {}, path).ok;
  return finish(p, syncFd, ok);
}

bool folderIsEmpty(int dirFd) {
  // Opens "." afresh because fdopendir takes over the descriptor it is given, so the caller keeps
  // dirFd.
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool empty = true;
  while (const dirent* de = ::readdir(d)) {
    const char* n = de->d_name;
    // Skips "." and ".."; any other name means not empty, so the scan stops there.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    empty = false;
    break;
  }
  ::closedir(d);
  return empty;
}

bool folderIsEmpty(const std::string& path) {
  SafeFs::Fd fd = SafeFs::openPath(path, O_RDONLY | O_DIRECTORY);
  return fd.valid() && folderIsEmpty(fd.get());
}

}  // namespace PlainRemoval
