/*
 * Searches one folder for duplicates: it resolves the folder's real path and walks it into a file
 * table and a folder list. It then looks for duplicate apps among the folders and groups files
 * with equal bytes through `algorithm`. While this runs, other callers read progress, the current
 * path and the left-out counts from the shared status and atomic counters. `stopSearch` sets a
 * request that the later steps check. Groups are read afterwards, each listing its members in
 * table order but with its first member moved to the end.
 */
#include "duplicateFind.h"

#include "FindDuplicateApp.h"
#include "algorithm.h"
#include "getFileList.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The walk holds one open folder per level and hashing a few files per thread: a deep tree needs
// more descriptors than the usual soft limit of 1024, and the hard limit is ours to take.
void raiseOpenFileLimit() {
  struct rlimit limit {};
  // Nothing changes when the soft limit already equals the hard one or the limits cannot be read.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::fprintf(stderr, "could not raise the open-file limit\n");
}

}  // namespace

duplicateFind::duplicateFind() = default;

void duplicateFind::setSearchOption(bool searchHiddenFile, bool searchSystemDirectory) {
  m_bSearchHiddenFile = searchHiddenFile;
  m_bSearchSystemDirectory = searchSystemDirectory;
}

void duplicateFind::searchDuplicateFileAtPath(const std::string& path, uint64_t limittedSize) {
  struct stat st {};
  // A path that is missing or not a folder leaves every earlier result and setting as it was.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // The folder's real path: every path listed is then one that a removal reaches without
  // following a link, also when the folder was chosen through one.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return;
  m_path = real;
  std::free(real);
  m_limittedSize = limittedSize;
  m_status.setCurrentPath(path);
  raiseOpenFileLimit();
  const bool result = _searchDuplicateFile();
  std::fprintf(stderr, "findDuplicate result:%d\n", int(result));
}

bool duplicateFind::_searchDuplicateFile() {
  bool walked;
  {
    getFileList walker(&m_status);
    walker.m_bSearchHiddenFile = m_bSearchHiddenFile;
    walker.m_bSearchSystemDirectory = m_bSearchSystemDirectory;
    walked = walker.getListAtPath(m_path, m_allFileArray, DirectoryArray, m_limittedSize);
  }
  if (walked && !DirectoryArray.empty() && !m_status.stopRequested()) {
    FindDuplicateApp apps(&m_status, &m_iAppProgress);
    apps.FindAppInArray(DirectoryArray, m_allAppArray);
  }
  // With no folders to scan, the app half of the progress is set to 100 so that getProgress can
  // still reach 100.
  if (DirectoryArray.empty()) m_iAppProgress = 100;
  if (!walked) return false;
  // A stop during the app search skips the file comparison yet still counts as a result.
  if (m_status.stopRequested()) return true;
  if (m_allFileArray.empty()) return false;

  m_allFileCount = m_allFileArray.size();
  m_fileComparisonRunning = true;
  algorithm alg(&m_status);
  // A zero thread count keeps the algorithm's own default.
  if (threads_) alg.setThreadCount(threads_);
  alg.findDuplicateGroups(m_allFileArray, m_newFileArray, m_filesDone);
  m_fileComparisonRunning = false;
  return true;
}

uint32_t duplicateFind::getProgress() const {
  const uint64_t count = m_allFileCount.load(std::memory_order_relaxed);
  const uint64_t done = std::min(m_filesDone.load(std::memory_order_relaxed), count);
  // With 200 files and 50 done this is 25; with the app half at 100 the result is (100 + 25) / 2 =
  // 62. `done` is capped at `count`, so the result never passes 100.
  const uint32_t fileProgress = count ? uint32_t(done * 100 / count) : 0;
  return (m_iAppProgress.load(std::memory_order_relaxed) + fileProgress) / 2;
}

std::string duplicateFind::getCurrentSearchPath() const { return m_status.currentPath(); }

uint64_t duplicateFind::foldersLeftOut() const { return m_status.foldersLeftOut(); }

uint64_t duplicateFind::filesLeftOut() const { return m_status.filesLeftOut(); }

void duplicateFind::stopSearch() { m_status.requestStop(); }

bool duplicateFind::getAllDuplicateFile(std::vector<std::vector<fileAttrbItem>>& out) const {
  for (const auto& group : m_newFileArray) {
    std::vector<fileAttrbItem> items;
    items.reserve(group.size());
    // Members 1 to n come first and member 0 last; the result is appended to `out`, which is not
    // cleared first.
    for (size_t k = 1; k < group.size(); ++k) items.push_back(m_allFileArray.item(group[k]));
    items.push_back(m_allFileArray.item(group[0]));
    out.push_back(std::move(items));
  }
  return true;
}

void duplicateFind::forEachDuplicateGroup(const std::function<void(const std::vector<std::string>&)>& visit) const {
  std::vector<std::string> paths;
  for (const auto& group : m_newFileArray) {
    paths.clear();
    for (size_t k = 1; k < group.size(); ++k) paths.push_back(m_allFileArray.path(group[k]));
    paths.push_back(m_allFileArray.path(group[0]));
    visit(paths);
  }
}

bool duplicateFind::getAllAppDuplicateDir(std::vector<std::vector<AppAttrbItem>>& out) const {
  // Appends to `out` without clearing it.
  out.insert(out.end(), m_allAppArray.begin(), m_allAppArray.end());
  return true;
}
