#include "algorithm.h"

#include "SafeFs.h"
#include "crc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr size_t kBlock = 64 * 1024;       // per file and step when files are compared side by side
constexpr size_t kSideBySide = 16;         // files read side by side at most
constexpr size_t kWholeBuffer = 256 * 1024;
// Files up to one page are read whole in the first pass when a size class is small enough to keep
// in memory; their bytes are then compared without opening them again.
constexpr size_t kKeepWhole = 4096;
constexpr size_t kKeepLimit = 256 * 1024;

// Opens a file for reading only when it is still the regular file the walk saw (same device and
// inode when known). The path is resolved from "/" without following a link in any component,
// whatever its length; a FIFO or device put in its place is closed unread (it is opened without
// waiting, and only root can make devices). A file the system does not let us open is left out of
// the search and counted.
int openChecked(const std::string& path, uint64_t device, uint64_t inode, SearchStatus* status) {
  SafeFs::Failure why;
  SafeFs::Fd fd = SafeFs::openPath(path, O_RDONLY, SafeFs::Mounts::Cross, &why);
  if (!fd) {
    if (status && (why.problem == SafeFs::Problem::Denied || why.problem == SafeFs::Problem::Io))
      status->leaveOut(device, inode, false);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      (inode && (uint64_t(st.st_ino) != inode || uint64_t(st.st_dev) != device)))
    return -1;
  return fd.release();
}

// Reads up to n bytes; the count read (short only at the end of the file) or -1 on an error.
ssize_t readFull(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return ssize_t(got);
}

// A read buffer that one worker keeps for the whole search and grows only when a larger one is
// needed, so that reading costs no allocation per file.
class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(size_t size) { get(size); }
  char* get(size_t size) {
    if (size > capacity_) {
      data_.reset(new char[size]);
      capacity_ = size;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
};

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool linkText(const std::string& path, std::string& out) {
  const SafeFs::Parent parent = SafeFs::openParent(path, SafeFs::Mounts::Cross);
  if (!parent.valid()) return false;
  char buf[4096];
  const ssize_t n = ::readlinkat(parent.dir.get(), parent.name.c_str(), buf, sizeof buf);
  if (n < 0) return false;
  out.assign(buf, size_t(n));
  return true;
}

// The CRC of the first `limit` bytes (all of them when limit is 0); false when unreadable or when
// the file is shorter than `expected` says.
bool crcOfFile(const std::string& path, uint64_t device, uint64_t inode, SearchStatus* status, size_t limit,
               uint64_t expected, uint64_t& out) {
  Fd f(openChecked(path, device, inode, status));
  if (f.fd < 0) return false;
  if (limit == 0) ::posix_fadvise(f.fd, 0, 0, POSIX_FADV_NOREUSE);
  const size_t bufSize = limit ? limit : kWholeBuffer;
  Buffer scratch;
  char* const buf = scratch.get(bufSize);
  uint64_t value = crc::kInitial;
  uint64_t total = 0;
  for (;;) {
    const size_t want = limit ? limit - size_t(total) : bufSize;
    if (want == 0) break;
    const ssize_t n = readFull(f.fd, buf, std::min(want, bufSize));
    if (n < 0) {
      if (status) status->leaveOut(device, inode, false);
      return false;
    }
    value = crc::crc64Buffer(buf, size_t(n), total == 0, value);
    total += uint64_t(n);
    if (size_t(n) < std::min(want, bufSize)) break;
  }
  if (limit == 0 && expected && total != expected) return false;  // changed since the walk
  out = value;
  return true;
}

struct Member {
  uint32_t index;
  Fd fd;
  uint64_t crc = crc::kInitial;
  bool failed = false;
};

}  // namespace

algorithm::algorithm(SearchStatus* status)
    : status_(status ? status : &ownStatus_),
      threads_(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) {}

uint64_t algorithm::getFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "open file failed:%s\n", path.c_str());
    return 0;
  }
  return uint64_t(st.st_size);
}

bool algorithm::getMD5_1K(fileAttrbItem& item) {
  uint64_t value = 0;
  if (item.isSymbolicLink) {
    std::string text;
    if (!linkText(item.filePathName, text)) return false;
    value = crc::crc64(text.data(), uint32_t(std::min(text.size(), kFirstBlock)));
  } else if (!crcOfFile(item.filePathName, item.device, item.inode, status_, kFirstBlock, 0, value)) {
    std::fprintf(stderr, "open file:%s failed\n", item.filePathName.c_str());
    return false;
  }
  item.md5_1k = value;
  item.hasMd5_1k = true;
  return true;
}

bool algorithm::getMD5(fileAttrbItem& item) {
  uint64_t value = 0;
  if (item.isSymbolicLink) {
    std::string text;
    if (!linkText(item.filePathName, text)) return false;
    value = crc::crc64Buffer(text.data(), text.size(), true, 0);
  } else {
    if (item.fileSize == 0) return false;
    if (!crcOfFile(item.filePathName, item.device, item.inode, status_, 0, item.fileSize, value)) {
      std::fprintf(stderr, "open file :%s failed\n", item.filePathName.c_str());
      return false;
    }
  }
  item.md5 = value;
  item.hasMd5 = true;
  return true;
}

bool algorithm::compareWholeFile(const fileAttrbItem& item, const fileAttrbItem& anotherFile) {
  if (item.isSymbolicLink || anotherFile.isSymbolicLink) {
    std::string a, b;
    return item.isSymbolicLink && anotherFile.isSymbolicLink && linkText(item.filePathName, a) &&
           linkText(anotherFile.filePathName, b) && a == b;
  }
  Fd fa(openChecked(item.filePathName, item.device, item.inode, nullptr));
  Fd fb(openChecked(anotherFile.filePathName, anotherFile.device, anotherFile.inode, nullptr));
  if (fa.fd < 0 || fb.fd < 0) return false;
  Buffer scratchA, scratchB;
  char* const a = scratchA.get(kWholeBuffer);
  char* const b = scratchB.get(kWholeBuffer);
  for (;;) {
    const ssize_t na = readFull(fa.fd, a, kWholeBuffer);
    const ssize_t nb = readFull(fb.fd, b, kWholeBuffer);
    if (na < 0 || nb < 0 || na != nb || std::memcmp(a, b, size_t(na)) != 0) return false;
    if (size_t(na) < kWholeBuffer) return true;
  }
}

namespace {

// Files of one size read side by side: splits `members` (at most kSideBySide, in table order) into
// classes of equal bytes and stores each file's whole CRC. Reading stops as soon as no class has two
// files left. Files that cannot be read drop out.
struct SideBySide {
  FileTable& table;
  SearchStatus& status;
  Buffer buffer;

  bool run(const std::vector<uint32_t>& indexes, uint64_t size, std::vector<std::vector<uint32_t>>& classes) {
    std::vector<Member> members;
    members.reserve(indexes.size());
    for (uint32_t i : indexes) {
      const FileTable::Entry& e = table[i];
      Member m{i, Fd(openChecked(table.path(i), table.device(i), e.inode, &status))};
      if (m.fd.fd < 0) continue;
      if (size > kBlock) ::posix_fadvise(m.fd.fd, 0, 0, POSIX_FADV_NOREUSE);
      members.push_back(std::move(m));
    }
    const size_t block = size_t(std::min<uint64_t>(size, kBlock));
    char* const buffers = buffer.get(block * std::max<size_t>(members.size(), 1));
    // Each class lists positions in `members`, in table order.
    std::vector<std::vector<size_t>> parts(1);
    for (size_t m = 0; m < members.size(); ++m) parts[0].push_back(m);
    if (members.size() < 2) parts.clear();
    uint64_t offset = 0;
    while (!parts.empty() && offset < size) {
      if (status.stopRequested()) return false;
      const size_t want = size_t(std::min<uint64_t>(block, size - offset));
      std::vector<std::vector<size_t>> next;
      for (std::vector<size_t>& part : parts) {
        std::vector<size_t> live;
        for (size_t m : part) {
          char* buf = buffers + m * block;
          const ssize_t got = readFull(members[m].fd.fd, buf, want);
          if (got != ssize_t(want)) {
            if (got < 0) status.leaveOut(table.device(members[m].index), table[members[m].index].inode, false);
            members[m].failed = true;  // unreadable, or shorter than the walk saw
            members[m].fd.reset();
            continue;
          }
          members[m].crc = crc::crc64Buffer(buf, want, offset == 0, members[m].crc);
          live.push_back(m);
        }
        // Split by content: each file joins the first class whose first file has its bytes.
        std::vector<std::vector<size_t>> split;
        for (size_t m : live) {
          const char* buf = buffers + m * block;
          bool placed = false;
          for (std::vector<size_t>& s : split) {
            if (std::memcmp(buffers + s[0] * block, buf, want) == 0) {
              s.push_back(m);
              placed = true;
              break;
            }
          }
          if (!placed) split.push_back({m});
        }
        for (std::vector<size_t>& s : split) {
          if (s.size() >= 2) {
            next.push_back(std::move(s));
          } else {
            members[s[0]].failed = true;  // alone: its whole CRC is not needed
            members[s[0]].fd.reset();
          }
        }
      }
      parts = std::move(next);
      offset += want;
    }
    if (offset < size) parts.clear();
    // The file must end where the walk said it does.
    for (std::vector<size_t>& part : parts) {
      std::vector<uint32_t> cls;
      for (size_t m : part) {
        char extra;
        if (::read(members[m].fd.fd, &extra, 1) != 0) continue;
        FileTable::Entry& e = table[members[m].index];
        e.md5 = members[m].crc;
        e.flags |= FileTable::HasMd5;
        cls.push_back(members[m].index);
      }
      if (cls.size() >= 2) classes.push_back(std::move(cls));
    }
    return true;
  }
};

}  // namespace

bool algorithm::findDuplicateGroups(FileTable& table, std::vector<std::vector<uint32_t>>& groups,
                                    std::atomic<uint64_t>& done) {
  const size_t n = table.size();
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const uint64_t sa = table[a].size, sb = table[b].size;
    return sa != sb ? sa < sb : a < b;
  });
  // Runs of equal size with at least two files; every other file is dealt with at once.
  struct Bucket {
    uint32_t begin, end;
  };
  std::vector<Bucket> buckets;
  uint64_t alone = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && table[order[j]].size == table[order[i]].size) ++j;
    if (j - i >= 2) buckets.push_back(Bucket{uint32_t(i), uint32_t(j)});
    else alone += j - i;
    i = j;
  }
  done.fetch_add(alone, std::memory_order_relaxed);

  std::mutex resultMutex;
  std::atomic<size_t> nextBucket{0};
  std::atomic<bool> stopped{false};

  auto processBucket = [&](const Bucket& b, std::vector<std::vector<uint32_t>>& out, SideBySide* sideBySide,
                           Buffer* keep) {
    std::vector<uint32_t> files(order.begin() + b.begin, order.begin() + b.end);
    const uint64_t size = table[files[0]].size;
    status_->setCurrentPath(table.path(files[0]));
    // One path per inode: a hard link or a file reached twice through a link is not a copy.
    {
      std::vector<uint32_t> byInode = files;
      std::sort(byInode.begin(), byInode.end(), [&](uint32_t x, uint32_t y) {
        const auto& ex = table[x];
        const auto& ey = table[y];
        if (ex.device != ey.device) return ex.device < ey.device;
        if (ex.inode != ey.inode) return ex.inode < ey.inode;
        // Of several paths to one file, the one not reached through a link stands for it.
        const bool lx = ex.flags & FileTable::ReachedThroughLink;
        const bool ly = ey.flags & FileTable::ReachedThroughLink;
        if (lx != ly) return ly;
        return x < y;
      });
      std::vector<char> drop(b.end - b.begin, 0);
      bool any = false;
      for (size_t k = 1; k < byInode.size(); ++k) {
        const auto& p = table[byInode[k - 1]];
        const auto& c = table[byInode[k]];
        if (p.device == c.device && p.inode == c.inode) {
          any = true;
          drop[size_t(std::lower_bound(files.begin(), files.end(), byInode[k]) - files.begin())] = 1;
        }
      }
      if (any) {
        std::vector<uint32_t> kept;
        for (size_t k = 0; k < files.size(); ++k)
          if (!drop[k]) kept.push_back(files[k]);
        files.swap(kept);
      }
    }
    if (files.size() < 2) return;

    // First blocks; small files are kept whole.
    std::vector<uint32_t> readable;
    const size_t headSize = size_t(std::min<uint64_t>(size, kFirstBlock));
    const bool keepWhole = size <= kKeepWhole && files.size() * size <= kKeepLimit;
    const size_t slot = keepWhole ? size_t(size) : headSize;
    char* const kept = keep->get(slot * files.size() + 1);
    for (size_t f = 0; f < files.size(); ++f) {
      if (status_->stopRequested()) return;
      const uint32_t i = files[f];
      FileTable::Entry& e = table[i];
      Fd fd(openChecked(table.path(i), table.device(i), e.inode, status_));
      char* dst = kept + readable.size() * slot;
      // One byte more than a kept file should hold shows that it grew since the walk.
      const size_t want = keepWhole ? slot + 1 : slot;
      if (fd.fd < 0) continue;
      const ssize_t got = readFull(fd.fd, dst, want);
      if (got < 0) status_->leaveOut(table.device(i), e.inode, false);
      if (got != ssize_t(slot)) continue;
      e.md5_1k = crc::crc64(dst, uint32_t(headSize));
      e.flags |= FileTable::HasMd5_1k;
      readable.push_back(i);
    }
    // Positions into `readable` (and into the kept bytes), by first-block CRC, then table order.
    std::vector<size_t> byHead(readable.size());
    for (size_t k = 0; k < byHead.size(); ++k) byHead[k] = k;
    std::stable_sort(byHead.begin(), byHead.end(),
                     [&](size_t x, size_t y) { return table[readable[x]].md5_1k < table[readable[y]].md5_1k; });

    if (keepWhole) {
      for (size_t i = 0; i < byHead.size();) {
        size_t j = i + 1;
        while (j < byHead.size() && table[readable[byHead[j]]].md5_1k == table[readable[byHead[i]]].md5_1k) ++j;
        if (j - i >= 2) {
          std::vector<size_t> same(byHead.begin() + i, byHead.begin() + j);
          std::sort(same.begin(), same.end());
          std::vector<std::vector<size_t>> split;
          for (size_t k : same) {
            bool placed = false;
            for (auto& c : split) {
              if (std::memcmp(kept + c[0] * slot, kept + k * slot, slot) == 0) {
                c.push_back(k);
                placed = true;
                break;
              }
            }
            if (!placed) split.push_back({k});
          }
          for (auto& c : split) {
            if (c.size() < 2) continue;
            const uint64_t whole = crc::crc64(kept + c[0] * slot, uint32_t(slot));
            std::vector<uint32_t> cls;
            for (size_t k : c) {
              FileTable::Entry& e = table[readable[k]];
              e.md5 = whole;
              e.flags |= FileTable::HasMd5;
              cls.push_back(readable[k]);
            }
            out.push_back(std::move(cls));
          }
        }
        i = j;
      }
      return;
    }
    std::vector<uint32_t> sortedByHead(byHead.size());
    for (size_t k = 0; k < byHead.size(); ++k) sortedByHead[k] = readable[byHead[k]];
    readable.swap(sortedByHead);

    SideBySide& side = *sideBySide;
    for (size_t i = 0; i < readable.size();) {
      size_t j = i + 1;
      while (j < readable.size() && table[readable[j]].md5_1k == table[readable[i]].md5_1k) ++j;
      if (j - i >= 2) {
        std::vector<uint32_t> same(readable.begin() + i, readable.begin() + j);
        std::sort(same.begin(), same.end());
        std::vector<std::vector<uint32_t>> classes;
        if (same.size() <= kSideBySide) {
          if (!side.run(same, size, classes)) return;
        } else {
          // Too many to read side by side: whole CRCs first, then each CRC class is checked
          // against its first file a few files at a time.
          std::vector<uint32_t> hashed;
          for (uint32_t k : same) {
            if (status_->stopRequested()) return;
            FileTable::Entry& e = table[k];
            uint64_t value = 0;
            if (!crcOfFile(table.path(k), table.device(k), e.inode, status_, 0, size, value))
              continue;
            e.md5 = value;
            e.flags |= FileTable::HasMd5;
            hashed.push_back(k);
          }
          std::stable_sort(hashed.begin(), hashed.end(),
                           [&](uint32_t x, uint32_t y) { return table[x].md5 < table[y].md5; });
          for (size_t p = 0; p < hashed.size();) {
            size_t q = p + 1;
            while (q < hashed.size() && table[hashed[q]].md5 == table[hashed[p]].md5) ++q;
            std::vector<uint32_t> remaining(hashed.begin() + p, hashed.begin() + q);
            std::sort(remaining.begin(), remaining.end());
            while (remaining.size() >= 2) {
              const uint32_t first = remaining[0];
              std::vector<uint32_t> matched{first}, others;
              for (size_t c = 1; c < remaining.size(); c += kSideBySide - 1) {
                std::vector<uint32_t> chunk{first};
                const size_t end = std::min(remaining.size(), c + kSideBySide - 1);
                chunk.insert(chunk.end(), remaining.begin() + c, remaining.begin() + end);
                std::vector<std::vector<uint32_t>> cls;
                if (!side.run(chunk, size, cls)) return;
                std::vector<char> inFirst(end - c, 0);
                for (const auto& cl : cls) {
                  if (cl[0] != first) continue;
                  for (size_t t = 1; t < cl.size(); ++t) {
                    matched.push_back(cl[t]);
                    inFirst[size_t(std::find(remaining.begin() + c, remaining.begin() + end, cl[t]) -
                                   (remaining.begin() + c))] = 1;
                  }
                }
                for (size_t t = c; t < end; ++t)
                  if (!inFirst[t - c]) others.push_back(remaining[t]);
              }
              if (matched.size() >= 2) classes.push_back(std::move(matched));
              remaining.swap(others);
            }
            p = q;
          }
        }
        for (auto& c : classes) out.push_back(std::move(c));
      }
      i = j;
    }
  };

  auto worker = [&] {
    std::vector<std::vector<uint32_t>> local;
    SideBySide side{table, *status_, {}};
    Buffer keep;
    for (;;) {
      if (status_->stopRequested()) {
        stopped = true;
        break;
      }
      const size_t k = nextBucket.fetch_add(1, std::memory_order_relaxed);
      if (k >= buckets.size()) break;
      // Largest sizes first, so that no long file is left for the end.
      const Bucket& b = buckets[buckets.size() - 1 - k];
      processBucket(b, local, &side, &keep);
      done.fetch_add(b.end - b.begin, std::memory_order_relaxed);
    }
    std::lock_guard lock(resultMutex);
    for (auto& g : local) groups.push_back(std::move(g));
  };

  const unsigned count = unsigned(std::min<size_t>(threads_, std::max<size_t>(buckets.size() / 8, 1)));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < count; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  if (stopped || status_->stopRequested()) return false;
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
  return true;
}
