#pragma once
#include "AppAttrbItem.h"
#include "FileTable.h"
#include "SearchStatus.h"
#include "fileAttrbItem.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One duplicate search: the walk, the comparison of bundles, the comparison of files, progress.
// searchDuplicateFileAtPath runs on one thread; getProgress, getCurrentSearchPath and stopSearch
// may be called from any other thread meanwhile.
class duplicateFind {
 public:
  duplicateFind();

  void setSearchOption(bool searchHiddenFile, bool searchSystemDirectory);
  // Runs the whole search when `path` is a folder (links followed). Raises the process's soft
  // open-file limit to its hard limit, so that deep trees can be walked.
  void searchDuplicateFileAtPath(const std::string& path, uint64_t limittedSize);

  // The searched folder's real path (every path found begins with it); empty before a search.
  const std::string& searchRoot() const { return m_path; }

  uint32_t getProgress() const;
  std::string getCurrentSearchPath() const;
  void stopSearch();
  // Folders the search could not enter and files it could not open or read: left out of it.
  uint64_t foldersLeftOut() const;
  uint64_t filesLeftOut() const;

  // The duplicate files, one group after the other: each group lists the copies in walk order
  // after the first, then the first one.
  bool getAllDuplicateFile(std::vector<std::vector<fileAttrbItem>>& out) const;
  // The same groups as paths only, without building records.
  void forEachDuplicateGroup(const std::function<void(const std::vector<std::string>&)>& visit) const;
  // Groups of copied bundles, each listed as the copies, then the bundle they were compared with.
  bool getAllAppDuplicateDir(std::vector<std::vector<AppAttrbItem>>& out) const;

  // The search itself; true when it ran to its end or was stopped after a successful walk.
  bool _searchDuplicateFile();

  void setThreadCount(unsigned count) { threads_ = count; }

 private:
  std::string m_path;
  FileTable m_allFileArray;
  std::vector<std::vector<AppAttrbItem>> m_allAppArray;
  std::vector<std::vector<uint32_t>> m_newFileArray;  // groups of indexes into m_allFileArray
  std::vector<std::string> DirectoryArray;
  std::atomic<uint64_t> m_allFileCount{0};
  std::atomic<uint64_t> m_filesDone{0};
  std::atomic<uint32_t> m_iAppProgress{0};
  std::atomic<bool> m_fileComparisonRunning{false};
  uint64_t m_limittedSize = 0;
  bool m_bSearchHiddenFile = true;
  bool m_bSearchSystemDirectory = true;
  unsigned threads_ = 0;
  SearchStatus m_status;
};
