/*
 * Searches a file for a byte string in 8 MiB reads. The last needle-length-minus-one bytes are
 * carried over between reads, so a match spanning two reads is still found.
 */
#include "FileContains.h"

#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

bool fileContains(const std::string& path, const std::string& needle) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || needle.empty()) return false;
  std::vector<char> buf(std::size_t(8) << 20);
  // A 5-byte needle keeps 4 bytes.
  const size_t keep = needle.size() - 1;
  size_t have = 0;
  bool found = false;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    if (std::string_view(buf.data(), have).find(needle) != std::string_view::npos) {
      found = true;
      break;
    }
    if (have > keep) {
      std::memmove(buf.data(), buf.data() + have - keep, keep);
      have = keep;
    }
  }
  ::close(fd);
  return found;
}
