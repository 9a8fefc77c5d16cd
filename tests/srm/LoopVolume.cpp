#include "LoopVolume.h"

#include "../common/AttachLoop.h"
#include "../common/RunQuietly.h"
#include "../common/TestScratch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

// The scratch folder is made, and the leftovers of earlier runs swept, before main and before the
// private mount namespace: TMPDIR points into it, so the tests' temporary folders (images and
// mount points among them) are this process's own.
[[maybe_unused]] const std::string& g_scratch = TestScratch::root();

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool LoopVolume::privateMounts() { return TestScratch::privateMounts(); }

LoopVolume::LoopVolume(const std::string& image, const std::string& mountPoint, int sizeMiB, Fs fs)
    : image_(image), mountPoint_(mountPoint), fs_(fs) {
  if (!privateMounts()) {
    error_ = "no private mount namespace";
    return;
  }
  {
    const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, off_t(sizeMiB) << 20) != 0) {
      error_ = errnoText("image");
      if (fd >= 0) ::close(fd);
      return;
    }
    ::close(fd);
  }
  // No lazy table initialisation: nothing keeps writing to the image after it is unmounted.
  const bool made = fs == Fs::Ext4
                        ? runQuietly({"mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image})
                        : runQuietly({"mkfs.exfat", image});
  if (!made) {
    error_ = fs == Fs::Ext4 ? "mkfs.ext4 failed" : "mkfs.exfat failed";
    return;
  }
  loopFd_ = attachLoop(image, 0, &device_);
  if (loopFd_ < 0) {
    error_ = "no free loop device";
    return;
  }
  mount();
}

bool LoopVolume::mount() {
  if (mounted_ || loopFd_ < 0) return mounted_;
  if (fs_ == Fs::Ext4 ? ::mount(device_.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) != 0
                      : !runQuietly({"/usr/sbin/mount.exfat-fuse", device_, mountPoint_})) {
    error_ = fs_ == Fs::Ext4 ? errnoText("mount") : "mount.exfat-fuse failed";
    return false;
  }
  mounted_ = true;
  return true;
}

bool LoopVolume::unmount() {
  if (!mounted_) return true;
  if (::umount2(mountPoint_.c_str(), 0) != 0 && ::umount2(mountPoint_.c_str(), MNT_DETACH) != 0) return false;
  mounted_ = false;
  return true;
}

LoopVolume::~LoopVolume() {
  unmount();
  // Autoclear detaches the device once the last user lets go of it.
  if (loopFd_ >= 0) ::close(loopFd_);
}
