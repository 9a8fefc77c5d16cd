// makecold ROOT: drops the page cache of every file under ROOT and checks a sample with mincore;
// status 0 when the sample is cold, 1 with the reason on standard error when it is not (a cold
// round that would run warm).
#include "../common/ColdCache.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makecold ROOT\n");
    return 64;
  }
  const std::string why = bench::makeCold(argv[1]);
  if (why.empty()) return 0;
  std::fprintf(stderr, "makecold: %s\n", why.c_str());
  return 1;
}
