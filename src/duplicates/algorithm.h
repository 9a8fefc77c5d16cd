#pragma once
#include "FileTable.h"
#include "SearchStatus.h"
#include "fileAttrbItem.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Size, first-block and whole-file comparison of files. A file is read only when it is still the
// regular file that the walk saw (same device and inode), reached without following a link, and
// FIFOs and devices are never opened. A file that cannot be opened or read is counted in the
// search's status as left out.
class algorithm {
 public:
  static constexpr size_t kFirstBlock = 1024;

  explicit algorithm(SearchStatus* status = nullptr);

  // Size in bytes from the file's attributes; 0 when it is not a readable regular file.
  static uint64_t getFileSize(const std::string& path);
  // The CRC-64 of the first block (at most 1024 bytes) into md5_1k; false when unreadable.
  bool getMD5_1K(fileAttrbItem& item);
  // The CRC-64 of the whole content into md5; false for an empty or unreadable file.
  bool getMD5(fileAttrbItem& item);
  // Whether the two files hold the same bytes (links inside bundles: the same link text).
  static bool compareWholeFile(const fileAttrbItem& item, const fileAttrbItem& anotherFile);

  // The duplicate groups among the files of `table`: each group is a set of files with equal bytes,
  // listed in table order, at most one path per inode, and the groups are ordered by their first
  // member. Only files that share a size are read; only those whose first blocks agree are read
  // whole, once, while their bytes are compared. `done` counts the files dealt with. False when a
  // stop was requested.
  bool findDuplicateGroups(FileTable& table, std::vector<std::vector<uint32_t>>& groups,
                           std::atomic<uint64_t>& done);

  // Worker threads for findDuplicateGroups (at least 1).
  void setThreadCount(unsigned count) { threads_ = count ? count : 1; }

 private:
  SearchStatus* status_;
  SearchStatus ownStatus_;
  unsigned threads_;
};
