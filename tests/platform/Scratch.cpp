/*
 * Makes a private folder under /var/tmp whose name joins the tag, the process id and the random
 * suffix mkdtemp fills in, and removes the whole tree in the destructor. Every helper works on a
 * path relative to that root, and file reads and writes refuse to follow a symlink at the final
 * name. Each successful mount is recorded so that it can be detached before the tree is removed.
 */
#include "Scratch.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

Scratch::Scratch(const std::string& tag) {
  std::string tmpl = "/var/tmp/orvelle-" + tag + "-" + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
}

Scratch::~Scratch() {
  // Newest mount first, so one stacked on an earlier mount is detached before the mount beneath
  // it.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void Scratch::mkdirs(const std::string& rel, unsigned mode) const {
  std::filesystem::create_directories(path(rel));
  ::chmod(path(rel).c_str(), mode);
}

void Scratch::write(const std::string& rel, const std::string& bytes, unsigned mode) const {
  const int fd = ::open(path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("cannot write " + rel);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    throw std::runtime_error("short write " + rel);
  }
  // The mode given to open only applies to a new file and is cut by the umask, so fchmod sets it
  // exactly.
  const bool modeSet = ::fchmod(fd, mode) == 0;
  ::close(fd);
  if (!modeSet) throw std::runtime_error("cannot set the mode of " + rel);
}

std::string Scratch::read(const std::string& rel) const {
  const int fd = ::open(path(rel).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // A symlink at rel makes the open fail because of O_NOFOLLOW, so it also reads as "<missing>".
  if (fd < 0) return "<missing>";
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

bool Scratch::exists(const std::string& rel) const {
  struct stat st {};
  return ::lstat(path(rel).c_str(), &st) == 0;
}

void Scratch::link(const std::string& target, const std::string& rel) const {
  if (::symlink(target.c_str(), path(rel).c_str()) != 0) throw std::runtime_error("symlink " + rel);
}

bool Scratch::mountTmpfs(const std::string& rel) {
  mkdirs(rel);
  if (::mount("tmpfs", path(rel).c_str(), "tmpfs", 0, "size=4m") != 0) return false;
  // Only a mount that succeeded is recorded, so the destructor never detaches anything this object
  // did not mount.
  mounts_.push_back(path(rel));
  return true;
}

bool Scratch::bindMount(const std::string& fromRel, const std::string& rel) {
  mkdirs(rel);
  if (::mount(path(fromRel).c_str(), path(rel).c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  mounts_.push_back(path(rel));
  return true;
}
