#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// One candidate file as the result lists and the bundle records hold it. The `md5` fields hold
// CRC-64 values; the has-flags say whether a value was computed (a genuine CRC can be 0).
struct fileAttrbItem {
  std::string filePathName;
  uint64_t fileSize = 0;
  uint64_t md5 = 0;
  uint64_t md5_1k = 0;
  bool hasMd5 = false;
  bool hasMd5_1k = false;
  bool isSymbolicLink = false;  // a link inside a bundle: its content is the link text
  bool reachedThroughLink = false;  // found below a linked folder of the search folder
  struct timespec ModificationDate {};
  struct timespec ChangeDate {};  // ctime: moves with every write, whatever the writer does to the mtime
  uint64_t device = 0;
  uint64_t inode = 0;

  std::string_view fileName() const;

  // Both given, both whole-file values computed and equal.
  static bool isEqual(const fileAttrbItem* item, const fileAttrbItem* otherObject);
};
