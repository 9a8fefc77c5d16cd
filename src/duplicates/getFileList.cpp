#include "getFileList.h"

#include "TreeWalk.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

namespace {

bool hasAppExtension(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4) return false;
  const std::string_view ext = name.substr(dot + 1);
  return (ext[0] | 0x20) == 'a' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'p';
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

getFileList::getFileList(SearchStatus* status) : status_(status) {}

void getFileList::stopSearch() { status_->requestStop(); }

std::string getFileList::currentPath() const { return status_->currentPath(); }

bool getFileList::IsHiddenFile(std::string_view path) {
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    if (i < path.size() && path[i] == '.') return true;
    while (i < path.size() && path[i] != '/') ++i;
  }
  return false;
}

bool getFileList::IsSystemDirectory(std::string_view path) {
  size_t i = 0;
  while (i < path.size() && path[i] == '/') ++i;
  const size_t end = path.find('/', i);
  const std::string_view first = path.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  for (const char* name : {"Library", "Developer", "System", "Volumes", "bin", "sbin"})
    if (equalsNoCase(first, name)) return true;
  return false;
}

std::string getFileList::getAppDirectory(std::string_view path) {
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start && hasAppExtension(path.substr(start, i - start))) return std::string(path.substr(0, i));
  }
  return {};
}

bool getFileList::getListAtPath(const std::string& path, FileTable& files, std::vector<std::string>& directories,
                                uint64_t limittedSize) {
  std::string root = path;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const bool searchHidden = m_bSearchHiddenFile;
  // With hidden files left out, a search folder that is itself hidden yields nothing; it is still
  // listed so that an unreadable folder fails as it would otherwise.
  const bool nothingQualifies = !searchHidden && IsHiddenFile(root);
  const std::string rootBundle = getAppDirectory(root);
  std::set<std::pair<uint64_t, uint64_t>> bundleFolders;

  // Registers bundle `bundle` when a path in it is larger than the limit; true when it is known.
  auto registerBundle = [&](const std::string& bundle, const struct stat& st, const struct stat* bundleSt) {
    if (uint64_t(st.st_size) <= limittedSize) return false;
    for (const std::string& d : directories)
      if (d == bundle) return true;
    if (bundleSt && !bundleFolders.insert({uint64_t(bundleSt->st_dev), uint64_t(bundleSt->st_ino)}).second)
      return true;  // the same bundle reached again through a link
    directories.push_back(bundle);
    return true;
  };

  bool rootListed = false;
  // The walk of the search folder.
  // Everything below a bundle folder belongs to that bundle, so one active bundle at a time is
  // enough; once it is registered the rest of it need not be walked.
  auto walkOne = [&](const std::string& start) {
    std::vector<int64_t> folderAt;  // table index of the folder at each level, -1 until needed
    // The folders on the way down: with mounts crossed, a bind mount can show a folder again
    // inside itself, and it is not walked twice.
    std::vector<std::pair<uint64_t, uint64_t>> ancestors;
    std::string bundle = rootBundle;
    int bundleLevel = -1;           // level of the bundle folder; -1 when the search folder lies in it
    struct stat bundleSt {};
    bool bundleDone = false;
    auto classifyInBundle = [&](const struct stat& st) {
      if (!bundleDone) bundleDone = registerBundle(bundle, st, bundleLevel >= 0 ? &bundleSt : nullptr);
    };
    TreeWalk::Options options;
    options.followRootLink = true;
    options.postOrder = true;
    // Volumes mounted inside the chosen folder are searched too; pseudo file systems never are.
    options.sameFileSystem = false;
    options.cannotEnter = [&](const TreeWalk::Entry& e, int) {
      status_->leaveOut(uint64_t(e.st.st_dev), uint64_t(e.st.st_ino), true);
      // A bundle folder that could not be entered is never seen after its content: what follows
      // it does not belong to it.
      if (e.depth == bundleLevel) {
        bundle.clear();
        bundleLevel = -1;
        bundleDone = false;
      }
    };
    const bool ok = TreeWalk::walk(start, options, [&](const TreeWalk::Entry& e, bool post) {
      const int depth = e.depth;
      const size_t level = size_t(e.depth);
      if (e.depth == 0) {
        if (post) return TreeWalk::Action::Continue;
        rootListed = true;
        folderAt.assign(1, -1);
        ancestors.assign(1, {uint64_t(e.st.st_dev), uint64_t(e.st.st_ino)});
        status_->setCurrentPath(e.path);
        return nothingQualifies ? TreeWalk::Action::SkipChildren : TreeWalk::Action::Continue;
      }
      if (status_->stopRequested()) return TreeWalk::Action::Stop;

      if (post) {
        // A folder's own path comes after its content (folders directly in the search folder are
        // not examined themselves); only its bundle can make use of it.
        if (!bundle.empty() && depth >= 2) classifyInBundle(e.st);
        if (int(level) == bundleLevel) {
          bundle.clear();
          bundleLevel = -1;
          bundleDone = false;
        }
        return TreeWalk::Action::Continue;
      }
      if (!searchHidden && e.name[0] == '.') return TreeWalk::Action::SkipChildren;

      // No link is followed, also not one directly in the search folder: what it leads to either
      // lies outside the chosen folder, and is never listed, or inside it, where the walk meets it
      // by its real path (the only path a removal may take).
      const struct stat& st = e.st;
      if (S_ISLNK(st.st_mode)) return TreeWalk::Action::Continue;

      if (S_ISDIR(st.st_mode)) {
        if (depth == 1 && !m_bSearchSystemDirectory && root == "/" && IsSystemDirectory(e.path))
          return TreeWalk::Action::SkipChildren;
        if (!bundle.empty() && bundleDone) return TreeWalk::Action::SkipChildren;
        const std::pair<uint64_t, uint64_t> self{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        if (std::find(ancestors.begin(), ancestors.begin() + std::min(level, ancestors.size()), self) !=
            ancestors.begin() + std::min(level, ancestors.size()))
          return TreeWalk::Action::SkipChildren;
        if (ancestors.size() <= level) ancestors.resize(level + 1);
        ancestors[level] = self;
        if (bundle.empty() && hasAppExtension(e.name)) {
          bundle = e.path;
          bundleLevel = int(level);
          bundleSt = st;
        }
        if (folderAt.size() <= level) folderAt.resize(level + 1);
        folderAt[level] = -1;
        status_->setCurrentPath(e.path);
        return TreeWalk::Action::Continue;
      }
      if (!S_ISREG(st.st_mode)) return TreeWalk::Action::Continue;  // never a FIFO, device or socket

      if (!bundle.empty()) {
        classifyInBundle(e.st);
        return TreeWalk::Action::Continue;
      }
      if (hasAppExtension(e.name)) return TreeWalk::Action::Continue;  // a file named like a bundle
      if (uint64_t(st.st_size) <= limittedSize) return TreeWalk::Action::Continue;
      int64_t& folder = folderAt[level - 1];
      if (folder < 0) folder = files.addFolder(parentOf(e.path));
      files.add(uint32_t(folder), e.name, st, false);
      return TreeWalk::Action::Continue;
    });
    return ok;
  };

  const bool ok = walkOne(root);
  if (!rootListed || (!ok && !status_->stopRequested())) {
    std::fprintf(stderr, "get contents Of Directory At Path failed%s\n", root.c_str());
    return false;
  }
  return true;
}
