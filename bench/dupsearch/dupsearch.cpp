// dupsearch FOLDER: finds the duplicate files below FOLDER with the Duplicate Finder's engine (no
// size limit, hidden files and system folders included) and prints them the way the usual Linux
// duplicate finders do: one path per line, a blank line after each group. Bundle groups come
// first, each bundle as one path.
#include "duplicateFind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: dupsearch FOLDER\n");
    return 2;
  }
  struct stat st {};
  if (::stat(argv[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "dupsearch: %s is not a folder\n", argv[1]);
    return 1;
  }
  duplicateFind search;
  search.setSearchOption(true, true);
  search.searchDuplicateFileAtPath(argv[1], 0);

  std::vector<std::vector<AppAttrbItem>> apps;
  search.getAllAppDuplicateDir(apps);
  for (const auto& group : apps) {
    for (const AppAttrbItem& app : group) std::printf("%s\n", app.DirectoryPathName.c_str());
    std::printf("\n");
  }
  search.forEachDuplicateGroup([](const std::vector<std::string>& paths) {
    for (const std::string& p : paths) std::fputs((p + "\n").c_str(), stdout);
    std::fputs("\n", stdout);
  });
  return 0;
}
