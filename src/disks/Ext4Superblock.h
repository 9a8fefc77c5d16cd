#pragma once
#include <QString>

#include <cstddef>
#include <optional>
#include <sys/types.h>

// What the free-space fill must know of an ext2/3/4 file system that statvfs does not say: the
// cluster size (with bigalloc a cluster holds several blocks, and statvfs gives the block size,
// while a cluster is allocated whole and the end of one a file does not fill keeps old data), and
// whether small files keep their data inside their inodes (inline_data), where no fill reaches.
struct Ext4Superblock {
  qint64 blockBytes = 0;
  qint64 clusterBytes = 0;  // blockBytes unless the file system has bigalloc
  bool inlineData = false;
  qint64 blocks = 0;  // blocks in the file system
  bool extents = false;
  // The pool of reserved clusters the kernel gives the file system when it mounts it: 2 % of its
  // clusters, at most 4096; none without extents (an ext2 or ext3 file system).
  qint64 defaultReservedClusters() const;

  // The superblock of block device `dev`, read from its node (`source` as the mount table names
  // it, else /dev/<kernel name>); a node that is not that block device is not opened. Nothing
  // when it cannot be read or holds no ext superblock.
  static std::optional<Ext4Superblock> read(dev_t dev, const QString& source);
  // The superblock's own 1024 bytes (from byte 1024 of the device).
  static std::optional<Ext4Superblock> parse(const unsigned char* bytes, std::size_t size);
};
