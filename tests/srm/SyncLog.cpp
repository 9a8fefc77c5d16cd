// Preloaded into srm by the tests: appends one letter per call to the file named by
// ORVELLE_SYNC_LOG, "w" for a write to a regular file, "s" for a flush of one and "d" for a flush
// of a folder, so that a test sees how the writes of each pass and the flushes follow each other,
// and that the removals of names reach the disk too.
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

// A flush of a folder is noted as "d", whatever the call.
void note(int fd, char letter, bool flush = false) {
  const int log = logFd();
  struct stat st {};
  if (log < 0 || fd == log || ::fstat(fd, &st) != 0) return;
  if (flush && S_ISDIR(st.st_mode))
    letter = 'd';
  else if (!S_ISREG(st.st_mode))
    return;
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
  note(fd, 's', true);
  return real(fd);
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  note(fd, 's', true);
  return real(fd);
}

}  // extern "C"
