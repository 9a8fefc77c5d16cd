#pragma once
#include "AppAttrbItem.h"
#include "SearchStatus.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The comparison of application bundles: two bundles are copies when they hold the same number of
// entries with the same total size and their entries pair off one to one with equal bytes.
class FindDuplicateApp {
 public:
  // Progress in percent goes to `progress` when given (read from other threads).
  explicit FindDuplicateApp(SearchStatus* status = nullptr, std::atomic<uint32_t>* progress = nullptr);

  // Groups of copies among the bundles, each listed as the copies in list order, then the bundle
  // they were compared with; false when a stop was requested.
  bool FindAppInArray(const std::vector<std::string>& paths, std::vector<std::vector<AppAttrbItem>>& outArray);
  // Every non-folder entry below the bundle (never following a link); false when it cannot be listed
  // whole.
  bool getAllFilePathName(const std::string& path, AppAttrbItem& outItem);
  bool CompareDir(AppAttrbItem& a, AppAttrbItem& b);

  uint32_t progress() const { return m_Progress->load(std::memory_order_relaxed); }

 private:
  SearchStatus* status_;
  SearchStatus ownStatus_;
  std::vector<AppAttrbItem> m_AllAppItem;
  std::atomic<uint32_t> ownProgress_{0};
  std::atomic<uint32_t>* m_Progress;
  uint64_t m_AppCount = 0;
};
