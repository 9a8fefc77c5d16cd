#include "SrmCore.h"

#include "SafeFs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace srm {

bool Pass::operator==(const Pass& o) const {
  return random == o.random && patternLength == o.patternLength &&
         std::memcmp(pattern, o.pattern, sizeof pattern) == 0;
}

Pass randomPass() {
  Pass p;
  p.random = true;
  return p;
}

Pass bytePass(unsigned char b) {
  Pass p;
  p.pattern[0] = p.pattern[1] = p.pattern[2] = b;
  p.patternLength = 1;
  return p;
}

Pass triplePass(unsigned char a, unsigned char b, unsigned char c) {
  Pass p;
  p.pattern[0] = a;
  p.pattern[1] = b;
  p.pattern[2] = c;
  p.patternLength = 3;
  return p;
}

std::vector<Pass> passPlan(char level, bool zeroLast) {
  std::vector<Pass> plan;
  switch (level) {
    case 's':
      plan = {randomPass()};
      break;
    case 'E':
      plan = {bytePass(0xFF), bytePass(0x00), randomPass()};
      break;
    case 'm':
      plan = {bytePass(0xF6), bytePass(0x00), bytePass(0xFF), randomPass(),
              bytePass(0x00), bytePass(0xFF), randomPass()};
      break;
    default: {
      // Four random passes, the 27 patterns aimed at old encodings, four random passes.
      for (int i = 0; i < 4; ++i) plan.push_back(randomPass());
      plan.push_back(bytePass(0x55));
      plan.push_back(bytePass(0xAA));
      plan.push_back(triplePass(0x92, 0x49, 0x24));
      plan.push_back(triplePass(0x49, 0x24, 0x92));
      plan.push_back(triplePass(0x24, 0x92, 0x49));
      for (int b = 0x00; b <= 0xFF; b += 0x11) plan.push_back(bytePass(static_cast<unsigned char>(b)));
      plan.push_back(triplePass(0x92, 0x49, 0x24));
      plan.push_back(triplePass(0x49, 0x24, 0x92));
      plan.push_back(triplePass(0x24, 0x92, 0x49));
      plan.push_back(triplePass(0x6D, 0xB6, 0xDB));
      plan.push_back(triplePass(0xB6, 0xDB, 0x6D));
      plan.push_back(triplePass(0xDB, 0x6D, 0xB6));
      for (int i = 0; i < 4; ++i) plan.push_back(randomPass());
    }
  }
  if (zeroLast) plan.push_back(bytePass(0x00));
  return plan;
}

const char* helpText() {
  return "usage: srm [-f] [-r | -R] [-v] [-s | -E | -m] [-z] [--same=DEV:INO] path ...\n"
         "       srm [-f] [-r | -R] [-v] [-s | -E | -m] [-z] --batch < records\n"
         "Overwrites files and removes them, so that their data cannot be recovered.\n"
         "  -f              a path that does not exist is not an error\n"
         "  -r, -R          removes folders too, their contents first\n"
         "  -v              prints each object as it is removed\n"
         "  -s              one pass of random bytes\n"
         "  -E              three passes: 0xFF, 0x00, random bytes\n"
         "  -m              seven passes: 0xF6, 0x00, 0xFF, random, 0x00, 0xFF, random\n"
         "                  (without -s, -E or -m: 35 passes, random bytes around 27 fixed patterns)\n"
         "  -z              a last pass of zeros\n"
         "  --same=DEV:INO  removes the one path named only while it is that object (device, inode)\n"
         "  --batch         reads the paths from standard input and answers each on standard output\n"
         "  -h, --help      prints this help\n"
         "Exit status: 0 when everything named is gone and was overwritten; 1 when anything is left or\n"
         "was not overwritten (its data stays under another hard link); 64 on a usage error.\n";
}

bool parseArguments(const std::vector<std::string>& args, Options& options,
                    std::vector<std::string>& operands, std::string& error) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.rfind("--same=", 0) == 0) {
      const std::string v = a.substr(7);
      const size_t colon = v.find(':');
      char* end = nullptr;
      if (colon == std::string::npos || colon == 0 || colon + 1 == v.size()) {
        error = "--same needs DEV:INO";
        return false;
      }
      const std::string devText = v.substr(0, colon), inoText = v.substr(colon + 1);
      errno = 0;
      options.dev = std::strtoull(devText.c_str(), &end, 10);
      const bool devOk = errno == 0 && *end == 0;
      options.ino = std::strtoull(inoText.c_str(), &end, 10);
      if (!devOk || errno != 0 || *end != 0) {
        error = "--same needs DEV:INO";
        return false;
      }
      options.checkIdentity = true;
      continue;
    }
    if (a == "--batch") {
      options.batch = true;
      continue;
    }
    if (a == "--help") {
      options.help = true;
      continue;
    }
    if (a.size() < 2 || a[0] != '-') break;
    for (size_t k = 1; k < a.size(); ++k) {
      switch (a[k]) {
        case 'f': options.force = true; break;
        case 'r':
        case 'R': options.recursive = true; break;
        case 'v': options.verbose = true; break;
        case 'z': options.zero = true; break;
        case 's':
        case 'E':
        case 'm': options.level = a[k]; break;
        case 'h': options.help = true; break;
        default:
          error = std::string("unknown option -- ") + a[k];
          return false;
      }
    }
  }
  operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (options.help) return true;
  if (options.batch) {
    if (!operands.empty() || options.checkIdentity) {
      error = "--batch reads its operands from standard input";
      return false;
    }
    return true;
  }
  if (operands.empty()) {
    error = "no file named";
    return false;
  }
  if (options.checkIdentity && operands.size() != 1) {
    error = "--same names one operand";
    return false;
  }
  for (const std::string& o : operands)
    if (o.empty()) {
      error = "empty file name";
      return false;
    }
  return true;
}

namespace {

inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Prng::Prng() {
  uint64_t seed[4] = {};
  size_t got = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(seed);
  while (got < sizeof seed) {
    const ssize_t n = ::getrandom(bytes + got, sizeof seed - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  // Without the kernel's seed the passes would still overwrite; mix in what varies per run.
  if (got < sizeof seed) seed[0] ^= static_cast<uint64_t>(::getpid()) ^ reinterpret_cast<uintptr_t>(this);
  for (int lane = 0; lane < 4; ++lane) {
    uint64_t x = seed[lane];
    for (int w = 0; w < 4; ++w) s_[w][lane] = splitmix(x);
  }
}

void Prng::fill(unsigned char* out, size_t bytes) {
  // Word-major state so that the four lanes advance in step and the compiler keeps them in vector
  // registers.
  uint64_t s0[4], s1[4], s2[4], s3[4];
  std::memcpy(s0, s_[0], sizeof s0);
  std::memcpy(s1, s_[1], sizeof s1);
  std::memcpy(s2, s_[2], sizeof s2);
  std::memcpy(s3, s_[3], sizeof s3);
  for (size_t off = 0; off + 32 <= bytes; off += 32) {
    uint64_t r[4];
    for (int l = 0; l < 4; ++l) {
      r[l] = s0[l] + s3[l];
      const uint64_t t = s1[l] << 17;
      s2[l] ^= s0[l];
      s3[l] ^= s1[l];
      s1[l] ^= s2[l];
      s0[l] ^= s3[l];
      s2[l] ^= t;
      s3[l] = rotl(s3[l], 45);
    }
    std::memcpy(out + off, r, sizeof r);
  }
  std::memcpy(s_[0], s0, sizeof s0);
  std::memcpy(s_[1], s1, sizeof s1);
  std::memcpy(s_[2], s2, sizeof s2);
  std::memcpy(s_[3], s3, sizeof s3);
}

namespace {

// Three MiB: a multiple of the three-byte patterns' period and of every page and sector size, so
// each block starts in phase and can be written with O_DIRECT.
constexpr size_t kBlock = size_t(3) << 20;

struct AlignedBuffer {
  unsigned char* p = nullptr;
  explicit AlignedBuffer(size_t n) { p = static_cast<unsigned char*>(std::aligned_alloc(4096, n)); }
  ~AlignedBuffer() { std::free(p); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
};

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void setDirect(int fd, bool on) {
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0) return;
  ::fcntl(fd, F_SETFL, on ? (fl | O_DIRECT) : (fl & ~O_DIRECT));
}

bool isDirect(int fd) {
  const int fl = ::fcntl(fd, F_GETFL);
  return fl >= 0 && (fl & O_DIRECT);
}

bool writeAll(int fd, const unsigned char* buf, size_t n, uint64_t off, std::string& error) {
  while (n > 0) {
    const ssize_t w = ::pwrite(fd, buf, n, static_cast<off_t>(off));
    if (w < 0) {
      if (errno == EINTR) continue;
      // Some file systems accept O_DIRECT at open but refuse a particular write: go through the
      // page cache instead (still flushed per pass).
      if (errno == EINVAL && isDirect(fd)) {
        setDirect(fd, false);
        continue;
      }
      error = errnoText("write");
      return false;
    }
    if (w == 0) {
      error = "write: no progress";
      return false;
    }
    // A short direct write leaves the rest unaligned.
    if (static_cast<size_t>(w) != n && isDirect(fd)) setDirect(fd, false);
    buf += w;
    n -= static_cast<size_t>(w);
    off += static_cast<uint64_t>(w);
  }
  return true;
}

// Fills the n bytes of a buffer of capacity bytes with a pass's pattern. The copies go through the
// C library's checked forms with the buffer's own size: the pattern buffer is handed round between
// threads, so the compiler cannot see its size and would otherwise leave them unchecked.
void fillPattern(unsigned char* p, size_t n, size_t capacity, const Pass& pass) {
  if (pass.patternLength == 1) {
    __builtin___memset_chk(p, pass.pattern[0], n, capacity);
    return;
  }
  size_t have = std::min<size_t>(3, n);
  __builtin___memcpy_chk(p, pass.pattern, have, capacity);
  while (have < n) {
    const size_t copy = std::min(have, n - have);
    __builtin___memcpy_chk(p + have, p, copy, capacity - have);
    have += copy;
  }
}

}  // namespace

namespace {

// Writers of a large file's pass. With one, the drive sits idle while the next block's bytes are
// made and the call comes back; with several, each making and writing its own blocks, a block is
// always on its way to the drive and its queue holds more than one request.
constexpr int kWriters = 4;

struct PassWriters {
  int fd;
  uint64_t length;
  size_t bufSize;
  std::atomic<uint64_t> next{0};
  std::atomic_bool failed{false};
  std::mutex errorLock;
  std::string error;

  // Writes blocks until none is left: for a random pass own is this writer's buffer and prng its
  // generator; shared holds the pattern of a pattern pass.
  void run(const Pass& pass, unsigned char* own, Prng* prng, const unsigned char* shared) {
    for (;;) {
      const uint64_t off = next.fetch_add(bufSize);
      if (off >= length || failed) return;
      const size_t n = static_cast<size_t>(std::min<uint64_t>(bufSize, length - off));
      const unsigned char* data = shared;
      if (pass.random) {
        prng->fill(own, (n + 31) & ~size_t(31));
        data = own;
      }
      std::string why;
      if (!writeAll(fd, data, n, off, why)) {
        const std::lock_guard<std::mutex> hold(errorLock);
        if (!failed.exchange(true)) error = why;
        return;
      }
    }
  }
};

}  // namespace

bool overwrite(int fd, uint64_t length, const std::vector<Pass>& plan, std::string& error,
               const std::function<void(size_t pass)>& afterPass) {
  if (length == 0 || plan.empty()) return true;
  // A small file needs no more than its own length of buffer: filling and faulting in a whole
  // block would cost more than writing it.
  const size_t bufSize = static_cast<size_t>(std::min<uint64_t>(kBlock, (length + 4095) & ~uint64_t(4095)));
  // Direct writes keep the old contents out of the page cache and skip a copy; a file system
  // without them (tmpfs) is written through the cache. A file of less than one block goes through
  // the cache too, in one write per pass: a direct write waits for the drive before the flush that
  // follows it, one more round trip per pass. Its first pass replaces whatever of the old contents
  // was cached, and its few pages go with the truncation after the last pass; dropping them after
  // every pass instead would make the kernel drain every processor's page lists each time.
  const bool small = length < kBlock;
  const int writers = small ? 1 : kWriters;
  bool anyRandom = false;
  for (const Pass& pass : plan) anyRandom = anyRandom || pass.random;
  // One buffer for the patterns, and one per writer for random bytes.
  std::vector<std::unique_ptr<AlignedBuffer>> bufs;
  for (int w = 0; w < (anyRandom ? writers : 0) + 1; ++w) {
    bufs.push_back(std::make_unique<AlignedBuffer>(bufSize));
    if (!bufs.back()->p) {
      error = "out of memory";
      return false;
    }
  }
  unsigned char* patternBuf = bufs.back()->p;
  // The calling thread's generator serves every file it erases: seeding one costs a system call.
  static thread_local Prng callerPrng;
  std::vector<Prng> prngs(anyRandom ? size_t(writers - 1) : 0);
  if (!small) setDirect(fd, true);
  for (size_t p = 0; p < plan.size(); ++p) {
    const Pass& pass = plan[p];
    if (!pass.random) fillPattern(patternBuf, bufSize, bufSize, pass);
    PassWriters pw{fd, length, bufSize};
    std::vector<std::thread> helpers;
    for (int w = 1; w < writers; ++w) {
      try {
        unsigned char* own = pass.random ? bufs[size_t(w)]->p : nullptr;
        Prng* prng = pass.random ? &prngs[size_t(w - 1)] : nullptr;
        helpers.emplace_back([&pw, &pass, own, prng, patternBuf] { pw.run(pass, own, prng, patternBuf); });
      } catch (const std::system_error&) {
        break;  // no more threads: the ones running, this one included, write it all
      }
    }
    pw.run(pass, pass.random ? bufs.front()->p : nullptr, pass.random ? &callerPrng : nullptr, patternBuf);
    for (std::thread& t : helpers) t.join();
    if (pw.failed) {
      error = pw.error;
      return false;
    }
    // Every block of this pass is written; it reaches the disk before the next pass starts.
    if (::fdatasync(fd) != 0) {
      error = errnoText("fdatasync");
      return false;
    }
    if (!small && !isDirect(fd)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (afterPass) afterPass(p);
  }
  return true;
}

namespace {

std::function<void(const std::string&)>& beforeOpenHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

class Remover {
 public:
  Remover(const Options& o, std::ostream& out, std::ostream& err,
          const std::function<void(size_t)>& afterPass)
      : o_(o), out_(out), err_(err), afterPass_(afterPass), plan_(passPlan(o.level, o.zero)) {}

  bool removeOperand(const std::string& operand);
  // Folders are synced by syncFolders() instead of after each removal.
  void deferSyncs() { defer_ = true; }
  bool syncFolders();
  // Whether a file was removed by its name only, its data left under its other hard links.
  bool leftDataBehind() const { return leftDataBehind_; }

 private:
  bool syncFolder(int dirFd);
  bool removeEntry(int dirFd, const char* name, const struct stat& st, const std::string& path);
  bool unlinkOnly(int dirFd, const char* name, const std::string& path);
  bool shredFile(int dirFd, const char* name, const struct stat& st, const std::string& path);
  bool removeFolder(int parentFd, const char* name, const struct stat& st, const std::string& path);
  bool renameAway(int dirFd, const char* name, std::string& newName, const std::string& path);
  void fail(const std::string& path, const std::string& why) { err_ << "srm: " << path << ": " << why << '\n'; }
  void removed(const std::string& path) {
    // One write per line on an unbuffered stream.
    if (o_.verbose) out_ << path + '\n';
  }

  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  const std::function<void(size_t)>& afterPass_;
  std::vector<Pass> plan_;
  Prng names_;
  bool defer_ = false;
  std::vector<std::pair<dev_t, ino_t>> pendingIds_;
  std::vector<int> pending_;  // duplicates of the folders still to sync
  bool syncFailed_ = false;
  bool leftDataBehind_ = false;
};

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool Remover::syncFolder(int dirFd) {
  if (!defer_) return ::fsync(dirFd) == 0;
  struct stat st {};
  if (::fstat(dirFd, &st) != 0) return ::fsync(dirFd) == 0;
  const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
  if (std::find(pendingIds_.begin(), pendingIds_.end(), id) != pendingIds_.end()) return true;
  // A bounded number of descriptors is held: beyond it the oldest folder is synced now.
  if (pending_.size() >= 64) {
    if (::fsync(pending_.front()) != 0) syncFailed_ = true;
    ::close(pending_.front());
    pending_.erase(pending_.begin());
    pendingIds_.erase(pendingIds_.begin());
  }
  const int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return ::fsync(dirFd) == 0;
  pending_.push_back(fd);
  pendingIds_.push_back(id);
  return true;
}

bool Remover::syncFolders() {
  bool ok = !syncFailed_;
  for (const int fd : pending_) {
    if (::fsync(fd) != 0) ok = false;
    ::close(fd);
  }
  pending_.clear();
  pendingIds_.clear();
  syncFailed_ = false;
  return ok;
}

bool Remover::renameAway(int dirFd, const char* name, std::string& newName, const std::string& path) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t len = std::strlen(name);
  newName.assign(len, 'x');
  unsigned char rnd[256];
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = 0; i < len; ++i) {
      if (i % 256 == 0) names_.fill(rnd, sizeof rnd);
      newName[i] = kChars[rnd[i % 256] % 62];
    }
    if (newName == name) continue;
    if (::renameat2(dirFd, name, dirFd, newName.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno == EINVAL) {
      // No RENAME_NOREPLACE here: take the name only when nothing holds it.
      struct stat st {};
      if (::fstatat(dirFd, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
      if (::renameat(dirFd, name, dirFd, newName.c_str()) == 0) return true;
    }
    fail(path, errnoText("rename"));
    return false;
  }
  fail(path, "rename: no free name");
  return false;
}

bool Remover::shredFile(int dirFd, const char* name, const struct stat& st, const std::string& path) {
  if (st.st_nlink > 1) {
    // Overwriting would destroy the data under the file's other names as well.
    err_ << "srm: " << path << ": has " << st.st_nlink
         << " hard links; removing this name without overwriting\n";
    leftDataBehind_ = true;
    return unlinkOnly(dirFd, name, path);
  }
  if (beforeOpenHook()) beforeOpenHook()(path);
  Fd f(::openat(dirFd, name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) {
    fail(path, errnoText("open"));
    return false;
  }
  struct stat now {};
  if (::fstat(f.fd, &now) != 0 || !sameFile(now, st) || !S_ISREG(now.st_mode)) {
    fail(path, "changed while it was being removed; left alone");
    return false;
  }
  if (now.st_nlink > 1) {
    fail(path, "gained a hard link while it was being removed; left alone");
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(now.st_size);
  const uint64_t blk = now.st_blksize > 0 ? static_cast<uint64_t>(now.st_blksize) : 4096;
  // Cover the slack of the last block too.
  const uint64_t length = (size + blk - 1) / blk * blk;
  std::string error;
  if (!overwrite(f.fd, length, plan_, error, afterPass_)) {
    fail(path, error);
    return false;
  }
  // The folder's sync below commits the truncation with the unlink.
  if (::ftruncate(f.fd, 0) != 0) {
    fail(path, errnoText("truncate"));
    return false;
  }
  ::close(f.fd);
  f.fd = -1;
  std::string newName;
  if (!renameAway(dirFd, name, newName, path)) return false;
  if (::unlinkat(dirFd, newName.c_str(), 0) != 0) {
    fail(path, errnoText("unlink"));
    return false;
  }
  if (!syncFolder(dirFd)) {
    fail(path, errnoText("sync of its folder"));
    return false;
  }
  removed(path);
  return true;
}

bool Remover::removeEntry(int dirFd, const char* name, const struct stat& st, const std::string& path) {
  if (S_ISREG(st.st_mode)) return shredFile(dirFd, name, st, path);
  // Links, FIFOs, sockets and devices hold no data of their own here: they are never opened.
  return unlinkOnly(dirFd, name, path);
}

bool Remover::unlinkOnly(int dirFd, const char* name, const std::string& path) {
  if (::unlinkat(dirFd, name, 0) != 0) {
    fail(path, errnoText("unlink"));
    return false;
  }
  syncFolder(dirFd);
  removed(path);
  return true;
}

bool Remover::removeFolder(int parentFd, const char* name, const struct stat& st, const std::string& path) {
  // Entries that removeEntry refused have been reported already.
  std::vector<std::string> reported;
  SafeFs::RemoveOptions ro;
  ro.removeEntry = [&](int dirFd, const char* n, const struct stat& est, const std::string& p,
                       SafeFs::Failure& why) {
    if (removeEntry(dirFd, n, est, p)) return true;
    reported.push_back(p);
    why.problem = SafeFs::Problem::Io;
    return false;
  };
  ro.removed = [&](const std::string& p, bool folder) {
    if (folder) removed(p);
  };
  const SafeFs::RemoveResult r = SafeFs::removeTree(parentFd, name, SafeFs::Identity::of(st), ro, path);
  for (const SafeFs::Failure& f : r.failures)
    if (std::find(reported.begin(), reported.end(), f.path) == reported.end())
      err_ << "srm: " << f.message() << '\n';
  if (!r.ok) return false;
  syncFolder(parentFd);
  return true;
}

bool Remover::removeOperand(const std::string& operand) {
  std::string path = operand;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (path == "/" || base == "." || base == "..") {
    fail(operand, "refusing to remove this");
    return false;
  }
  // The folder is reached without following a link anywhere on the way: a folder swapped for a
  // link while we run cannot send us elsewhere.
  SafeFs::Failure why;
  SafeFs::Parent dir = SafeFs::openParent(path, SafeFs::Mounts::Cross, &why);
  if (!dir.valid()) {
    if (why.problem == SafeFs::Problem::NotFound && o_.force && !o_.checkIdentity) return true;
    why.path = operand;
    err_ << "srm: " << why.message() << '\n';
    return false;
  }
  struct stat st {};
  if (::fstatat(dir.dir.get(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT && o_.force && !o_.checkIdentity) return true;
    fail(operand, errnoText("stat"));
    return false;
  }
  if (o_.checkIdentity && (uint64_t(st.st_dev) != o_.dev || uint64_t(st.st_ino) != o_.ino)) {
    fail(operand, SafeFs::describe(SafeFs::Problem::Changed));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    if (!o_.recursive) {
      fail(operand, "is a folder");
      return false;
    }
    return removeFolder(dir.dir.get(), base.c_str(), st, path);
  }
  return removeEntry(dir.dir.get(), base.c_str(), st, path);
}

}  // namespace

void setBeforeOpenForTesting(std::function<void(const std::string& path)> hook) { beforeOpenHook() = std::move(hook); }

bool removeOperand(const std::string& path, const Options& options, std::ostream& out,
                   std::ostream& err, const std::function<void(size_t pass)>& afterPass, bool* leftDataBehind) {
  Remover r(options, out, err, afterPass);
  // A folder's files are each flushed before their names go; the folders' entries are then synced
  // once per folder before the operand counts as gone, not after every file, as in a batch.
  r.deferSyncs();
  const bool gone = r.removeOperand(path);
  if (leftDataBehind) *leftDataBehind = r.leftDataBehind();
  if (!r.syncFolders()) {
    err << "srm: " << path << ": " << errnoText("sync of its folders") << '\n';
    return false;
  }
  return gone;
}

namespace {

bool writeLine(int fd, const char* line) {
  size_t n = std::strlen(line);
  while (n > 0) {
    const ssize_t w = ::write(fd, line, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    line += w;
    n -= size_t(w);
  }
  return true;
}

// "DEV:INO\tPATH": false when it is not that shape.
bool parseRecord(const std::string& record, Options& o, std::string& path) {
  const size_t tab = record.find('\t');
  if (tab == std::string::npos || tab + 1 == record.size()) return false;
  std::vector<std::string> operands;
  std::string error;
  Options parsed;
  if (!parseArguments({"--same=" + record.substr(0, tab), "--", record.substr(tab + 1)}, parsed, operands, error))
    return false;
  o.checkIdentity = true;
  o.dev = parsed.dev;
  o.ino = parsed.ino;
  path = operands.front();
  return true;
}

}  // namespace

int runBatch(int inFd, int outFd, const Options& options, std::ostream& log) {
  Options o = options;
  o.batch = false;
  const std::function<void(size_t)> noHook;
  Remover r(o, log, log, noHook);
  r.deferSyncs();
  bool ok = true;
  std::string pending;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(inFd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(buf, size_t(got));
    size_t start = 0;
    for (size_t end; (end = pending.find('\0', start)) != std::string::npos; start = end + 1) {
      std::string path;
      if (!parseRecord(pending.substr(start, end - start), o, path)) {
        log << "srm: malformed record on standard input\n";
        r.syncFolders();
        return 64;
      }
      const bool gone = r.removeOperand(path);
      log.flush();
      if (!gone) ok = false;
      if (!writeLine(outFd, gone ? "ok\n" : "fail\n")) {
        // Nobody waits for the answers any more: stop here.
        r.syncFolders();
        return 1;
      }
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) {
    log << "srm: standard input ended inside a record\n";
    ok = false;
  }
  if (!r.syncFolders()) {
    log << "srm: " << errnoText("sync of the folders") << '\n';
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace srm
