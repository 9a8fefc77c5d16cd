/*
 * Finds application bundles that are copies of one another. FindAppInArray lists each path with
 * getAllFilePathName and drops any that is not a folder or cannot be listed whole. It then
 * repeatedly takes the first remaining bundle and pulls out every later one of equal total size
 * that CompareDir pairs with it, reporting groups of two or more. CompareDir pairs files one to
 * one by size, link flag, first-block and whole hashes, then a byte comparison. Progress is the
 * share of paths handled, in percent.
 */
#include "FindDuplicateApp.h"

#include "TreeWalk.h"
#include "algorithm.h"

#include <algorithm>
#include <memory>

FindDuplicateApp::FindDuplicateApp(SearchStatus* status, std::atomic<uint32_t>* progress)
    : status_(status ? status : &ownStatus_), m_Progress(progress ? progress : &ownProgress_) {}

bool FindDuplicateApp::getAllFilePathName(const std::string& path, AppAttrbItem& outItem) {
  TreeWalk::Options options;
  bool isFolder = false;
  // A bundle seen in part is not compared: its copies could differ in what was not seen.
  bool whole = true;
  options.cannotEnter = [&](const TreeWalk::Entry& e, int) {
    whole = false;
    // The object that could not be entered is left out of the search by device and inode, and the
    // bundle counts as partial.
    status_->leaveOut(uint64_t(e.st.st_dev), uint64_t(e.st.st_ino), true);
  };
  auto manifest = std::make_shared<BundleManifest>();
  const bool ok = TreeWalk::walk(path, options, [&](const TreeWalk::Entry& e, bool) {
    // Every entry, folders included, goes into the manifest relative to the bundle, and the root
    // gets an empty path: "/A.app/x/y" under "/A.app" becomes "x/y".
    manifest->push_back({e.depth == 0 ? std::string() : e.path.substr(path.size() + 1), ObjectStamp::of(e.st)});
    if (e.depth == 0) {
      // Only the root decides whether the path is a folder; a plain file given as a path makes the
      // result false.
      isFolder = S_ISDIR(e.st.st_mode);
      return TreeWalk::Action::Continue;
    }
    if (S_ISDIR(e.st.st_mode)) return TreeWalk::Action::Continue;
    // Links are compared by their text; FIFOs, devices and sockets hold no data to compare.
    if (!S_ISREG(e.st.st_mode) && !S_ISLNK(e.st.st_mode)) return TreeWalk::Action::Continue;
    fileAttrbItem item;
    item.filePathName = e.path;
    item.fileSize = uint64_t(e.st.st_size);
    item.isSymbolicLink = S_ISLNK(e.st.st_mode);
    item.ModificationDate = e.st.st_mtim;
    item.device = uint64_t(e.st.st_dev);
    item.inode = uint64_t(e.st.st_ino);
    // DirectorySize sums the sizes of files and links only; FindAppInArray uses it as the first
    // filter.
    outItem.DirectorySize += item.fileSize;
    outItem.AllFileInDirectory.push_back(std::move(item));
    return TreeWalk::Action::Continue;
  });
  // Sorted by relative path, the same order readBundleManifest gives.
  std::sort(manifest->begin(), manifest->end(),
            [](const BundleEntry& a, const BundleEntry& b) { return a.relPath < b.relPath; });
  outItem.Manifest = std::move(manifest);
  return ok && isFolder && whole;
}

bool FindDuplicateApp::CompareDir(AppAttrbItem& a, AppAttrbItem& b) {
  // Equal counts are required because the loop below only checks that each of a's files finds a
  // partner in b; without this check, b could hold extra files.
  if (a.AllFileInDirectory.size() != b.AllFileInDirectory.size()) return false;
  algorithm alg(status_);
  // A known value is reused; otherwise algorithm computes it. If a value cannot be had, the
  // bundles count as different.
  auto known1k = [&](fileAttrbItem& f) { return f.hasMd5_1k || alg.getMD5_1K(f); };
  // An empty file has no whole CRC; its first block (none) stands for its content.
  auto knownWhole = [&](fileAttrbItem& f) { return f.fileSize == 0 || f.hasMd5 || alg.getMD5(f); };
  std::vector<fileAttrbItem*> rest;
  for (fileAttrbItem& f : b.AllFileInDirectory) rest.push_back(&f);
  // The pairing is greedy: each file of a takes the first unpaired file of b that matches, and
  // that file is erased so it cannot pair twice. The cost grows with the square of the file count.
  for (fileAttrbItem& fa : a.AllFileInDirectory) {
    if (!known1k(fa) || !knownWhole(fa)) return false;
    auto match = rest.end();
    for (auto it = rest.begin(); it != rest.end(); ++it) {
      fileAttrbItem& fb = **it;
      // The cheap tests come first, so the byte comparison runs only after the sizes, kinds and
      // both hashes agree.
      if (fb.fileSize != fa.fileSize || fb.isSymbolicLink != fa.isSymbolicLink || !known1k(fb) ||
          fb.md5_1k != fa.md5_1k || !knownWhole(fb) || fb.md5 != fa.md5 ||
          !algorithm::compareWholeFile(fa, fb))
        continue;
      match = it;
      break;
    }
    if (match == rest.end()) return false;
    rest.erase(match);
  }
  return true;
}

bool FindDuplicateApp::FindAppInArray(const std::vector<std::string>& paths,
                                      std::vector<std::vector<AppAttrbItem>>& outArray) {
  m_AppCount = paths.size();
  for (const std::string& p : paths) {
    AppAttrbItem item;
    item.DirectoryPathName = p;
    const size_t slash = p.find_last_of('/');
    // The name is the part after the last slash, or the whole path when there is no slash.
    item.DirectoryName = slash == std::string::npos ? p : p.substr(slash + 1);
    status_->setCurrentPath(p);
    if (getAllFilePathName(p, item)) m_AllAppItem.push_back(std::move(item));
  }
  while (!m_AllAppItem.empty()) {
    if (status_->stopRequested()) return false;
    // The head leaves the list before the scan, so it is never compared with itself.
    AppAttrbItem head = std::move(m_AllAppItem.front());
    m_AllAppItem.erase(m_AllAppItem.begin());
    status_->setCurrentPath(head.DirectoryPathName);
    std::vector<AppAttrbItem> group;
    for (auto it = m_AllAppItem.begin(); it != m_AllAppItem.end();) {
      // The equal-size test comes first, so CompareDir hashes files only for bundles of the same
      // total size.
      if (it->DirectorySize == head.DirectorySize && CompareDir(head, *it)) {
        group.push_back(std::move(*it));
        it = m_AllAppItem.erase(it);
      } else {
        ++it;
      }
    }
    if (!group.empty()) {
      // The head is added last, after the copies found for it.
      group.push_back(std::move(head));
      outArray.push_back(std::move(group));
    }
    const uint64_t remaining = m_AllAppItem.size();
    // Dropped paths count as done: with 10 paths and 4 bundles still listed, (10 - 4) * 100 / 10 =
    // 60.
    m_Progress->store(uint32_t((m_AppCount - remaining) * 100 / m_AppCount), std::memory_order_relaxed);
  }
  // This is also reached when no path was kept, and then the loop above never divides by
  // m_AppCount.
  m_Progress->store(100, std::memory_order_relaxed);
  return true;
}
