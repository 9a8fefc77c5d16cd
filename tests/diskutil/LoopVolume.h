#pragma once
#include <QString>
#include <QStringList>

#include <sys/types.h>

// A loop device over an image file in a folder of its own inside the test process's scratch
// folder (tests/common/TestScratch.h: <tmp>/orvelle-test-<program>-<pid>/loop-XXXXXX). Whatever
// happens in a test, the destructor turns off swap on the device, unmounts everything mounted
// inside that folder or from the device, detaches the device if it is still the one over our
// image (a detached number may already serve another test), and removes the folder once nothing
// is mounted in it. What a crash leaves is swept by the next run of the same program.
// Tests address the device by its node; a label is only ever looked up when made by uniqueLabel.
class LoopVolume {
 public:
  explicit LoopVolume(qint64 bytes = 64LL * 1024 * 1024);
  ~LoopVolume();
  LoopVolume(const LoopVolume&) = delete;
  LoopVolume& operator=(const LoopVolume&) = delete;

  bool ok() const { return !node_.isEmpty(); }
  QString error() const { return error_; }
  QString dir() const { return dir_; }    // the private folder
  QString node() const { return node_; }  // "/dev/loopN"
  QString name() const;                   // "loopN"
  dev_t dev() const { return dev_; }
  // The folder tests use as diskutil's volumes root.
  QString volumesRoot() const { return dir_ + "/volumes"; }

  // Runs a file-system program from /usr/sbin or /sbin on the device ("mkfs.ext4", {"-q", "-L", "X"}).
  bool format(const QString& program, const QStringList& options);
  // Mounts ext4 natively, exFAT through FUSE, at dir()/<sub>; returns the mount point or empty.
  QString mountExt4(const QString& sub);
  QString mountExfat(const QString& sub);
  // Asks again for a while when the mount is busy: other programs look at every mounted volume.
  bool unmount(const QString& mountPoint);
  bool swapOn();
  // Attaches the image again as a read-only device (losetup -r): nothing may be mounted from it.
  bool reattachReadOnly();
  // Whether the device still serves our image.
  bool isAttached() const;
  // The device's mount points, in table order.
  QStringList mountPoints() const;

 private:
  QString dir_, image_, node_, error_;
  dev_t dev_ = 0;
  ino_t imageIno_ = 0;
  dev_t imageDev_ = 0;
  bool swap_ = false;
};

// A volume label that no other process uses: stem, cut to fit, then this process's id in base 36
// (maxBytes 11 for FAT and exFAT, 16 for ext4).
QString uniqueLabel(const QString& stem, int maxBytes = 11);

// What "blkid -p" reports for a device, as KEY=value pairs.
QString blkidValue(const QString& node, const QString& key);
// The size of a block device in bytes.
qint64 deviceSize(const QString& node);
// statvfs: available bytes for an unprivileged writer.
qint64 freeBytes(const QString& path);
