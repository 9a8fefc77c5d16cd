#pragma once
// An ext4 volume on a loop device for one benchmark: the image lies in a disk-backed folder of the
// benchmark's own and is read and written directly, the device presents itself as the disk under
// the image does, and the mount lies in a mount namespace of the benchmark process only, so that
// nothing is left mounted should it be stopped. The destructor unmounts it and removes the image;
// the loop device detaches itself once unmounted.
#include "../../tests/common/AttachLoop.h"
#include "../../tests/common/RunQuietly.h"
#include "ColdCache.h"
#include "DiskUnder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class BenchVolume {
 public:
  // Moves this process into a mount namespace of its own (once); false when that is refused.
  static bool privateMounts() {
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
  }

  // workDir/<name>.img of sizeMiB, allocated up front so that no run pays for growing it on the
  // host, mounted at workDir/<name>.
  BenchVolume(const std::string& workDir, const std::string& name, uint64_t sizeMiB)
      : image_(workDir + "/" + name + ".img"), mountPoint_(workDir + "/" + name) {
    if (!privateMounts()) { fail("no private mount namespace"); return; }
    if (bench::diskUnder(workDir).empty()) {
      fail(workDir + " lies on no disk (tmpfs?): give a folder on a disk with --dir or TMPDIR");
      return;
    }
    const int img = ::open(image_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (img < 0) { fail("cannot create " + image_); return; }
    const bool sized = ::fallocate(img, 0, 0, off_t(sizeMiB) << 20) == 0;
    ::close(img);
    if (!sized) { fail("cannot allocate " + image_); return; }
    if (!runQuietly({"mkfs.ext4", "-q", "-F", "-m", "0", "-E", "lazy_itable_init=0,lazy_journal_init=0", image_}))
      { fail("mkfs.ext4 failed"); return; }
    if (::mkdir(mountPoint_.c_str(), 0755) != 0) { fail("cannot create " + mountPoint_); return; }
    // Direct I/O on the image: the volume's writes and reads reach the disk below instead of a
    // second page cache on the host, as with a drive of its own.
    loopFd_ = attachLoop(image_, LO_FLAGS_DIRECT_IO, &device_);
    if (loopFd_ < 0) { fail("no free loop device"); return; }
    note_ = bench::presentLoopAsDisk(device_, image_);
    if (::mount(device_.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) != 0) { fail("mount failed"); return; }
    mounted_ = true;
  }

  ~BenchVolume() {
    if (mounted_ && ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    if (loopFd_ >= 0) ::close(loopFd_);
    ::rmdir(mountPoint_.c_str());
    ::unlink(image_.c_str());
  }
  BenchVolume(const BenchVolume&) = delete;
  BenchVolume& operator=(const BenchVolume&) = delete;

  // Unmounts the volume and mounts it again: its journal is written out and its cache emptied, so
  // that the next run meets a volume at rest whatever ran before, and nothing else on the machine
  // is touched. The loop device stays, held by our descriptor. Another mount namespace holding the
  // volume keeps its cache alive through that: every file's pages are dropped first, and a sample
  // is checked afterwards. False, with the reason in error(), when the volume did not come back or
  // its files are still cached.
  bool remount() {
    std::vector<std::string> sample;
    const std::string dropped = mounted_ ? bench::dropPages(mountPoint_, sample) : std::string();
    if (!dropped.empty()) {
      fail(dropped);
      return false;
    }
    if (!mounted_ || ::umount2(mountPoint_.c_str(), 0) != 0) {
      fail("cannot unmount " + mountPoint_);
      return false;
    }
    mounted_ = ::mount(device_.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) == 0;
    if (!mounted_) {
      fail("cannot mount " + mountPoint_ + " again");
      return false;
    }
    const std::string warm = bench::checkCold(sample);
    if (!warm.empty()) {
      fail(warm);
      return false;
    }
    return true;
  }

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return mountPoint_; }
  // What the loop device presents of the disk under it, and what still differs, for the output.
  const std::string& note() const { return note_; }

 private:
  void fail(const std::string& why) { error_ = why; }

  std::string image_, mountPoint_, device_, error_, note_;
  int loopFd_ = -1;
  bool mounted_ = false;
};

// "MIN/MEDIAN/MAX" of per-round ratios, two decimals.
inline std::string ratioSpread(std::vector<double> v) {
  if (v.empty()) return "n/a";
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double med = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f/%.2f/%.2f", v.front(), med, v.back());
  return buf;
}
