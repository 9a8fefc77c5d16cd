// dupgen DIR FILES [SEED]: fills DIR with a reproducible tree of FILES files for the duplicate
// benchmark: mostly small files, some medium and a few large ones, about a third of them copies of
// other files, plus decoys that share a size (and sometimes the first blocks) with another file but
// differ in content. No empty files, links, hidden names or bundles, so that every tool compared
// sees the same candidates.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Rng {
  uint64_t s;
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

struct Spec {
  uint64_t size;
  uint64_t seed;       // content seed
  uint64_t tailSeed;   // content after the first 4096 bytes when it differs from seed
};

void fill(std::vector<unsigned char>& buf, const Spec& s) {
  buf.resize(s.size);
  Rng r{s.seed | 1};
  for (uint64_t i = 0; i < s.size; i += 8) {
    if (i == 4096 && s.tailSeed != s.seed) r = Rng{s.tailSeed | 1};
    const uint64_t v = r.next();
    std::memcpy(buf.data() + i, &v, std::min<uint64_t>(8, s.size - i));
  }
}

uint64_t pickSize(Rng& r) {
  const uint64_t p = r.below(100);
  if (p < 80) return 1 + r.below(4096);
  if (p < 98) return 4096 + r.below(60 * 1024);
  return 64 * 1024 + r.below(960 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dupgen DIR FILES [SEED]\n");
    return 2;
  }
  const std::string root = argv[1];
  const uint64_t count = std::strtoull(argv[2], nullptr, 10);
  Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) * 2654435761ULL + 7 : 88172645463325252ULL};
  if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
    std::perror(root.c_str());
    return 1;
  }
  std::vector<Spec> specs;
  specs.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t p = rng.below(100);
    if (i > 0 && p < 33) {
      specs.push_back(specs[rng.below(specs.size())]);  // a copy
    } else if (i > 0 && p < 38) {
      Spec s = specs[rng.below(specs.size())];         // same size, other content
      if (s.size > 4096 && rng.below(2)) s.tailSeed = rng.next();
      else s.seed = s.tailSeed = rng.next();
      specs.push_back(s);
    } else {
      const uint64_t seed = rng.next();
      specs.push_back(Spec{pickSize(rng), seed, seed});
    }
  }
  std::vector<unsigned char> buf;
  const uint64_t perDir = 100;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t d = i / perDir;
    const std::string dir1 = root + "/d" + std::to_string(d / 32);
    const std::string dir2 = dir1 + "/s" + std::to_string(d % 32);
    if (i % perDir == 0) {
      ::mkdir(dir1.c_str(), 0755);
      ::mkdir(dir2.c_str(), 0755);
    }
    const std::string path = dir2 + "/f" + std::to_string(i) + ".dat";
    fill(buf, specs[i]);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, buf.data(), buf.size()) != ssize_t(buf.size())) {
      std::perror(path.c_str());
      return 1;
    }
    ::close(fd);
  }
  return 0;
}
