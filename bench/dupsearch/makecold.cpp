// makecold drop ROOT LIST: drops the page cache of every file under ROOT (before a remount) and
// writes a sample of their paths to LIST, one per NUL-ended record.
// makecold check LIST: status 0 when no page of the listed files is cached (after the remount), 1
// with the reason on standard error when one is (a cold round that would run warm).
#include "../common/ColdCache.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  std::string why;
  if (verb == "drop" && argc == 4) {
    std::vector<std::string> sample;
    why = bench::dropPages(argv[2], sample);
    std::ofstream list(argv[3], std::ios::binary | std::ios::trunc);
    for (const std::string& f : sample) list << f << '\0';
    list.close();
    if (why.empty() && !list) why = std::string("cannot write ") + argv[3];
  } else if (verb == "check" && argc == 3) {
    std::ifstream list(argv[2], std::ios::binary);
    if (!list) {
      why = std::string("cannot read ") + argv[2];
    } else {
      std::vector<std::string> sample;
      for (std::string f; std::getline(list, f, '\0');) sample.push_back(f);
      why = bench::checkCold(sample);
    }
  } else {
    std::fprintf(stderr, "usage: makecold drop ROOT LIST | makecold check LIST\n");
    return 64;
  }
  if (why.empty()) return 0;
  std::fprintf(stderr, "makecold: %s\n", why.c_str());
  return 1;
}
