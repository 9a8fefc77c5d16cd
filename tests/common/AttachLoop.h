#pragma once
// Attaches an image file to a free loop device, for the test helpers and benchmarks that build
// volumes without Qt. Plain C++.
#include <fcntl.h>
#include <linux/loop.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

// The loop device's descriptor (the device goes when it is closed and nothing mounts it), its
// node in *device; -1 when no device could be had. extraFlags go with LO_FLAGS_AUTOCLEAR.
inline int attachLoop(const std::string& image, unsigned extraFlags, std::string* device) {
  const int ctl = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  int loopFd = -1;
  for (int attempt = 0; attempt < 20 && loopFd < 0 && ctl >= 0 && backing >= 0; ++attempt) {
    const int n = ::ioctl(ctl, LOOP_CTL_GET_FREE);
    if (n < 0) break;
    *device = "/dev/loop" + std::to_string(n);
    const int fd = ::open(device->c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    loop_config cfg{};
    cfg.fd = static_cast<__u32>(backing);
    cfg.info.lo_flags = LO_FLAGS_AUTOCLEAR | extraFlags;
    if (::ioctl(fd, LOOP_CONFIGURE, &cfg) == 0)
      loopFd = fd;
    else
      ::close(fd);  // taken by another process between GET_FREE and CONFIGURE: try the next
  }
  if (backing >= 0) ::close(backing);
  if (ctl >= 0) ::close(ctl);
  return loopFd;
}
