#pragma once
#include "AppAttrbItem.h"
#include "SimpleTreeNode.h"
#include "fileAttrbItem.h"

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class duplicateFind;

// The duplicate finder's engine as the screen sees it: one instance runs one search. The search
// (beginSearchAtPath) runs on a worker thread; getProgress, getCurrentSearchFile and stopSearch
// may be called from the screen's thread meanwhile.
class DuplicateFilesOpt {
 public:
  struct SearchOption {
    bool searchHiddenFile = true;
    bool searchSystemDirectory = true;
  };
  // The icon for a file by path, or for a kind of file by its extension ("APP" for bundles).
  using IconProvider = std::function<QIcon(const QString& path, const QString& extension)>;

  DuplicateFilesOpt();
  ~DuplicateFilesOpt();

  void setSearchOption(const SearchOption& option);
  // Runs the whole search; a second call on the same instance only logs.
  void beginSearchAtPath(const QString& path, uint64_t limitSize);
  // The searched folder's real path, as bytes; every path found begins with it. Read once the
  // search has ended.
  QByteArray searchRoot() const;
  uint32_t getProgress() const;
  QString getCurrentSearchFile();
  // Honoured at the search's next check, also when asked before the search has begun.
  void stopSearch();
  // What the search could not look into: folders it could not enter, files it could not open or
  // read. Read once the search has ended.
  struct LeftOut {
    uint64_t folders = 0;
    uint64_t files = 0;
  };
  LeftOut leftOut() const;

  // The result tree: a "Root" with one group per set of copies (bundle groups first), each group
  // holding its copies; false when no search ran or nothing was found.
  bool getDuplicateFiles(std::shared_ptr<SimpleTreeNode>& root);

  // Icons for the tree's nodes; by default the desktop's icons when an interface is running, none
  // otherwise.
  void setIconProvider(IconProvider provider) { iconProvider_ = std::move(provider); }

  // Results with at least this many groups are built by up to kBuildThreads threads.
  static constexpr size_t kParallelBuildGroups = 4096;
  static constexpr unsigned kBuildThreads = 4;

 private:
  std::unique_ptr<duplicateFind> m_findDuplicate;
  std::atomic<duplicateFind*> search_{nullptr};
  std::atomic<bool> begun_{false};
  std::atomic<bool> stopRequested_{false};
  std::vector<std::vector<fileAttrbItem>> m_findArray;
  std::vector<std::vector<AppAttrbItem>> m_findAppArray;
  std::mutex pathMutex_;
  QString m_CurrentSearchPath;
  SearchOption option_;
  IconProvider iconProvider_;
};
