#pragma once
// Makes a tree's file data cold and proves it. Unmounting a volume and mounting it again empties
// its page cache only when nothing else holds the file system: a mount namespace made while it was
// mounted (another program's private /tmp, a test's sandbox) keeps the same superblock, and its
// cached pages, alive. So every file's pages are dropped (posix_fadvise DONTNEED, after the file
// system's writeback) and a sample of files is then checked page by page with mincore: a page
// still cached means a cold round would run warm, and the round fails. Plain C++.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace cold {

struct Walk {
  std::vector<std::string> files;  // every regular file with data, in walk order
  std::string error;
};

inline void dropTree(int dirFd, const std::string& path, Walk& w) {
  DIR* d = ::fdopendir(dirFd);
  if (!d) {
    ::close(dirFd);
    w.error = "cannot list " + path;
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string child = path + "/" + e->d_name;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) {
      const int sub = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) dropTree(sub, child, w);
      continue;
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) continue;
    const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0 && w.error.empty())
      w.error = "cannot drop the pages of " + child;
    ::close(fd);
    w.files.push_back(child);
  }
  ::closedir(d);
}

// How many of the file's pages are in the page cache; -1 when it cannot be told.
inline long cachedPages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  long cached = -1;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const size_t len = static_cast<size_t>(st.st_size);
    void* map = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const long page = ::sysconf(_SC_PAGESIZE);
      std::vector<unsigned char> vec((len + size_t(page) - 1) / size_t(page));
      if (::mincore(map, len, vec.data()) == 0) {
        cached = 0;
        for (unsigned char v : vec) cached += v & 1;
      }
      ::munmap(map, len);
    }
  } else if (st.st_size == 0) {
    cached = 0;
  }
  ::close(fd);
  return cached;
}

}  // namespace cold

// Drops the pages of every file under root (its file system's writeback done first) and picks
// about sampleFiles of them, spread over the tree, into sample. Returns "" or what went wrong.
// Done before a remount: the walk itself brings the tree's folders and inodes into the cache,
// which the remount then empties where nothing else holds the volume.
inline std::string dropPages(const std::string& root, std::vector<std::string>& sample, size_t sampleFiles = 128) {
  sample.clear();
  const int top = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) return "cannot open " + root;
  // Dirty pages are not dropped: write them out first.
  if (::syncfs(top) != 0) {
    ::close(top);
    return "cannot sync the file system of " + root;
  }
  cold::Walk w;
  cold::dropTree(top, root, w);
  if (!w.error.empty()) return w.error;
  const size_t every = std::max<size_t>(1, w.files.size() / std::max<size_t>(1, sampleFiles));
  for (size_t i = 0; i < w.files.size(); i += every) sample.push_back(w.files[i]);
  return {};
}

// Checks page by page that no file of the sample is cached. Returns "" when none is, else which.
inline std::string checkCold(const std::vector<std::string>& sample) {
  for (const std::string& f : sample) {
    const long cached = cold::cachedPages(f);
    if (cached < 0) return "cannot tell what of " + f + " is cached";
    if (cached > 0)
      return f + " keeps " + std::to_string(cached) +
             " page(s) cached after they were dropped: something else holds them, the round would run warm";
  }
  return {};
}

// Both at once, for a tree that stays mounted.
inline std::string makeCold(const std::string& root) {
  std::vector<std::string> sample;
  const std::string why = dropPages(root, sample);
  return why.empty() ? checkCold(sample) : why;
}

}  // namespace bench
