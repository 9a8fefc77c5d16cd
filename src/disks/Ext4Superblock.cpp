/*
 * Reads the 1024-byte ext superblock at byte 1024 of a block device and keeps the few fields the
 * fill needs. read tries the mount source and /dev/<kernel name>, and opens a node only if it is
 * that very block device, checked both before and after opening. A full read goes to parse, which
 * checks the magic and the size logarithms. defaultReservedClusters works from the fields parse
 * keeps.
 */
#include "Ext4Superblock.h"

#include "MountTable.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSuperblockAt = 1024;
constexpr std::size_t kSuperblockSize = 1024;
constexpr std::size_t kLogBlockSize = 0x18;
constexpr std::size_t kLogClusterSize = 0x1C;
constexpr std::size_t kMagic = 0x38;
constexpr std::size_t kFeatureIncompat = 0x60;
constexpr std::size_t kBlocksCountLo = 0x04;
constexpr std::size_t kBlocksCountHi = 0x150;
constexpr quint32 kIncompat64Bit = 0x80;
constexpr quint32 kIncompatExtents = 0x40;
constexpr std::size_t kFeatureRoCompat = 0x64;
constexpr quint32 kIncompatInlineData = 0x8000;
constexpr quint32 kRoCompatBigalloc = 0x200;

quint32 le32(const unsigned char* p) {
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool isThatDevice(const struct stat& st, dev_t dev) { return S_ISBLK(st.st_mode) && st.st_rdev == dev; }

}  // namespace

std::optional<Ext4Superblock> Ext4Superblock::parse(const unsigned char* bytes, std::size_t size) {
  if (!bytes || size < kSuperblockSize) return std::nullopt;
  // The magic is a little-endian 16-bit field; any other value means the bytes hold no ext
  // superblock.
  if ((quint32(bytes[kMagic]) | quint32(bytes[kMagic + 1]) << 8) != 0xEF53) return std::nullopt;
  const quint32 logBlock = le32(bytes + kLogBlockSize);
  const bool bigalloc = le32(bytes + kFeatureRoCompat) & kRoCompatBigalloc;
  // Without bigalloc a cluster is one block, so the cluster logarithm is the block logarithm:
  // logBlock 2 gives 4096-byte blocks and 4096-byte clusters.
  const quint32 logCluster = bigalloc ? le32(bytes + kLogClusterSize) : logBlock;
  // Blocks of 1 KiB to 64 KiB; a cluster of at most 2^15 blocks, as mke2fs and the kernel allow.
  if (logBlock > 6 || logCluster < logBlock || logCluster > logBlock + 15) return std::nullopt;
  Ext4Superblock sb;
  sb.blockBytes = qint64(1024) << logBlock;
  sb.clusterBytes = qint64(1024) << logCluster;
  sb.inlineData = le32(bytes + kFeatureIncompat) & kIncompatInlineData;
  sb.extents = le32(bytes + kFeatureIncompat) & kIncompatExtents;
  sb.blocks = qint64(le32(bytes + kBlocksCountLo));
  // The high half of the block count is read only when the 64bit feature is set.
  if (le32(bytes + kFeatureIncompat) & kIncompat64Bit) sb.blocks |= qint64(le32(bytes + kBlocksCountHi)) << 32;
  return sb;
}

qint64 Ext4Superblock::defaultReservedClusters() const {
  if (!extents || blockBytes <= 0 || clusterBytes < blockBytes) return 0;
  // Blocks per cluster turn the block count into clusters, and /50 takes 2 %. For example,
  // 26,214,400 blocks of 4 KiB without bigalloc make 26,214,400 clusters; /50 gives 524,288, which
  // is capped at 4096.
  return qMin<qint64>((blocks / (clusterBytes / blockBytes)) / 50, 4096);
}

std::optional<Ext4Superblock> Ext4Superblock::read(dev_t dev, const QString& source) {
  QStringList nodes;
  if (source.startsWith(QLatin1String("/dev/"))) nodes << source;
  if (const QString name = MountTable::blockDeviceName(dev); !name.isEmpty()) nodes << QStringLiteral("/dev/") + name;
  for (const QString& node : nodes) {
    const QByteArray path = QFile::encodeName(node);
    // Only the volume's own block device is opened: never a link, a FIFO or another device.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !isThatDevice(st, dev)) continue;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    unsigned char buf[kSuperblockSize];
    ssize_t got = -1;
    // The node is checked again on the open descriptor, because it could have been swapped between
    // lstat and open.
    if (::fstat(fd, &st) == 0 && isThatDevice(st, dev)) {
      do {
        got = ::pread(fd, buf, sizeof buf, off_t(kSuperblockAt));
      } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    // A short or failed read moves on to the next candidate node.
    if (got == ssize_t(sizeof buf)) return parse(buf, sizeof buf);
  }
  return std::nullopt;
}
