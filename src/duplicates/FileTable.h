#pragma once
#include "fileAttrbItem.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// The candidate files of one search, kept compactly: a search may meet millions of files, so each
// entry holds numbers only and its name sits in a shared arena beside the folder it came from.
// fileAttrbItem records are made from entries on demand.
class FileTable {
 public:
  struct Entry {
    uint64_t size = 0;
    uint64_t inode = 0;
    uint64_t md5 = 0;
    uint64_t md5_1k = 0;
    int64_t mtimeSec = 0;
    uint32_t mtimeNsec = 0;
    int64_t ctimeSec = 0;
    uint32_t ctimeNsec = 0;
    uint32_t folder = 0;
    uint32_t name = 0;
    uint16_t device = 0;
    uint8_t flags = 0;
  };
  enum Flag : uint8_t { HasMd5 = 1, HasMd5_1k = 2, ReachedThroughLink = 4 };

  uint32_t addFolder(std::string_view path);
  // A file named `name` in folder `folder`, with the attributes of the file itself.
  void add(uint32_t folder, std::string_view name, const struct stat& st, bool reachedThroughLink);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Entry& operator[](size_t i) { return entries_[i]; }
  const Entry& operator[](size_t i) const { return entries_[i]; }

  std::string path(size_t i) const;
  std::string_view name(size_t i) const;
  uint64_t device(size_t i) const { return devices_[entries_[i].device]; }
  fileAttrbItem item(size_t i) const;

 private:
  static constexpr size_t kChunk = 64 * 1024;
  std::deque<Entry> entries_;
  std::vector<std::string> folders_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunkUsed_ = kChunk;
  std::vector<uint64_t> devices_;
};
