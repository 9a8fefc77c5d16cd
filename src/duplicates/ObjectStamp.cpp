#include "ObjectStamp.h"

#include "TreeWalk.h"

#include <algorithm>

ObjectStamp ObjectStamp::of(const struct stat& st) {
  ObjectStamp s;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  s.type = uint32_t(st.st_mode & S_IFMT);
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

bool ObjectStamp::unchanged(const struct stat& st) const { return known() && of(st) == *this; }

bool readBundleManifest(int dirFd, const std::string& name, BundleManifest& out, bool* unreadable) {
  out.clear();
  bool whole = true;
  if (unreadable) *unreadable = false;
  TreeWalk::Options options;
  options.sameFileSystem = true;
  options.cannotEnter = [&](const TreeWalk::Entry&, int error) {
    whole = false;
    if (unreadable && error != 0) *unreadable = true;
  };
  const bool ok = TreeWalk::walkAt(dirFd, name, name, options, [&](const TreeWalk::Entry& e, bool) {
    if (e.depth == 0 && !S_ISDIR(e.st.st_mode)) whole = false;
    // A mount inside a bundle is listed but not entered: the removal never enters it either.
    out.push_back({e.depth == 0 ? std::string() : e.path.substr(name.size() + 1), ObjectStamp::of(e.st)});
    return TreeWalk::Action::Continue;
  });
  std::sort(out.begin(), out.end(), [](const BundleEntry& a, const BundleEntry& b) { return a.relPath < b.relPath; });
  return ok && whole && !out.empty();
}
