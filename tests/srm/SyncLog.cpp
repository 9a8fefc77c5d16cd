// Preloaded into srm by the tests: appends one letter per call to the file named by
// ORVELLE_SYNC_LOG, "w" for a write to a regular file and "s" for a flush of one, so that a test
// sees how the writes of each pass and the flushes follow each other.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int logFd() {
  static const int fd = [] {
    const char* path = std::getenv("ORVELLE_SYNC_LOG");
    return path ? static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600))
                : -1;
  }();
  return fd;
}

void note(int fd, char letter) {
  const int log = logFd();
  struct stat st {};
  if (log < 0 || fd == log || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int saved = errno;
  ::syscall(SYS_write, log, &letter, 1);
  errno = saved;
}

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  note(fd, 'w');
  return real(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  note(fd, 'w');
  return real(fd, buf, n, off);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  note(fd, 'w');
  return real(fd, buf, n);
}

int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  note(fd, 's');
  return real(fd);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  note(fd, 's');
  return real(fd);
}

}  // extern "C"
