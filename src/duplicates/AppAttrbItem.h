#pragma once
#include "ObjectStamp.h"
#include "fileAttrbItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One application bundle: every non-folder entry below it and their total size.
struct AppAttrbItem {
  std::vector<fileAttrbItem> AllFileInDirectory;
  uint64_t DirectorySize = 0;
  std::string DirectoryPathName;
  std::string DirectoryName;  // the bundle folder's name with its extension
  // Every entry as the search saw it, so that a removal can tell that the bundle is unchanged.
  std::shared_ptr<const BundleManifest> Manifest;
};
