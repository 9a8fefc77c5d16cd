#pragma once
#include "FileContains.h"

#include <string>

// A small ext4 or exFAT volume on a loop device, mounted for one test and gone afterwards on every
// path (ext4 natively, exFAT through FUSE, as the machine mounts it):
// the destructor unmounts it and the loop device detaches itself (autoclear) once unmounted or once
// this process closes it. Call privateMounts() first thing, so that even a crashed test leaves no
// mount behind: its mounts live in a mount namespace of the test process only. Temporary folders
// of a program that uses it lie in its scratch folder (tests/common/TestScratch.h), which the
// next run of the same program sweeps should this one crash.
class LoopVolume {
 public:
  enum class Fs { Ext4, ExFat };
  // image: a path for the image file (created, sizeMiB large); mountPoint: an empty folder. The
  // file system is made with its tools' default allocation unit.
  LoopVolume(const std::string& image, const std::string& mountPoint, int sizeMiB = 64, Fs fs = Fs::Ext4);
  ~LoopVolume();
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;

  bool ok() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::string& device() const { return device_; }
  // Unmounts (flushing everything to the image); the image stays for inspection.
  bool unmount();
  // Mounts it again after unmount(): what is read then comes from the device, not from a cache.
  bool mount();

  // Moves this process into a mount namespace of its own (once).
  static bool privateMounts();

 private:
  std::string image_, mountPoint_, device_, error_;
  Fs fs_;
  int loopFd_ = -1;
  bool mounted_ = false;
};
