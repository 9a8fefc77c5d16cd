#pragma once
#include "fileAttrbItem.h"

#include <cstdint>
#include <string>
#include <vector>

// One application bundle: every non-folder entry below it and their total size.
struct AppAttrbItem {
  std::vector<fileAttrbItem> AllFileInDirectory;
  uint64_t DirectorySize = 0;
  std::string DirectoryPathName;
  std::string DirectoryName;  // the bundle folder's name with its extension
};
