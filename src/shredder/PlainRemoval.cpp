#include "PlainRemoval.h"

#include "TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace PlainRemoval {

namespace {

bool same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the folder holding path; name receives the last component.
int openParent(const std::string& path, std::string& name) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || p == "/") return -1;
  const std::string parent =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : p.substr(0, slash));
  return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool finish(int dirFd, int* syncFd, bool ok) {
  if (ok && syncFd && *syncFd < 0)
    *syncFd = dirFd;
  else
    ::close(dirFd);
  return ok;
}

}  // namespace

bool removeEntry(const std::string& path, const struct stat& seen, int* syncFd) {
  std::string name;
  const int dirFd = openParent(path, name);
  if (dirFd < 0) return false;
  struct stat now {};
  if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same(now, seen))
    return finish(dirFd, syncFd, false);
  const bool ok = ::unlinkat(dirFd, name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0;
  return finish(dirFd, syncFd, ok);
}

bool removeTree(const std::string& path, const struct stat& seen, int* syncFd) {
  if (!S_ISDIR(seen.st_mode)) return removeEntry(path, seen, syncFd);
  bool ok = true;
  TreeWalk::Options o;
  o.postOrder = true;
  o.sameFileSystem = true;
  const bool walked = TreeWalk::walk(path, o, [&](const TreeWalk::Entry& e, bool post) {
    if (e.depth == 0) {
      if (!same(e.st, seen)) {
        ok = false;
        return TreeWalk::Action::Stop;
      }
      return TreeWalk::Action::Continue;
    }
    const bool dir = S_ISDIR(e.st.st_mode);
    if (dir && !post) return TreeWalk::Action::Continue;
    if (::unlinkat(e.parentFd, e.name, dir ? AT_REMOVEDIR : 0) != 0) ok = false;
    return TreeWalk::Action::Continue;
  });
  if (!walked || !ok) return false;
  return removeEntry(path, seen, syncFd);
}

bool folderIsEmpty(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool empty = true;
  while (const dirent* de = ::readdir(d)) {
    const char* n = de->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    empty = false;
    break;
  }
  ::closedir(d);
  return empty;
}

}  // namespace PlainRemoval
