#pragma once
#include "FileTable.h"
#include "SearchStatus.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The walk of a duplicate search: collects every regular file larger than the limit and every
// application bundle ("*.app" folder) met on the way. No link is followed below the search folder
// (so every path listed is a real one, inside the folder); volumes mounted inside it are searched
// as the standard tools do, pseudo file systems never; only folders are opened, each relative to
// the one holding it. A folder that cannot be entered is counted in the status as left out.
class getFileList {
 public:
  explicit getFileList(SearchStatus* status);

  // Fills `files` in walk order and `directories` with bundle paths; false when the search folder
  // could not be listed.
  bool getListAtPath(const std::string& path, FileTable& files, std::vector<std::string>& directories,
                     uint64_t limittedSize);
  void stopSearch();

  bool m_bSearchHiddenFile = true;
  bool m_bSearchSystemDirectory = true;
  std::string currentPath() const;

  // Some component of the full path begins with ".".
  static bool IsHiddenFile(std::string_view path);
  // The first component names a system folder ("Library", "Developer", "System", "Volumes", "bin",
  // "sbin", any case).
  static bool IsSystemDirectory(std::string_view path);
  // The prefix of `path` up to and including the first component with the extension "app" in any
  // case; empty when there is none.
  static std::string getAppDirectory(std::string_view path);

 private:
  SearchStatus* status_;
};
