// What the free-space fill cannot reach is counted, judged on the raw image: every byte of a deleted
// file's data still on the device after a run lies in space the run named as not reached, with its
// reason. The cases are the places a fill file cannot go: the unused ends of clusters that small
// files made after the deletion own (ext4 bigalloc), space a file made after the deletion reserved
// and never wrote (ext4, XFS), the free space XFS keeps back from every file, and Btrfs's
// metadata and unallocated space (compressed or not). A Btrfs volume that
// compresses everything written is refused with that reason.
#include "FreeSpaceFill.h"
#include "WipeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

// How many times needle occurs in the file (a raw image); -1 when it cannot be read.
qint64 occurrences(const QString& path, const std::string& needle) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  qint64 found = 0;
  std::string carry;
  while (!f.atEnd()) {
    const QByteArray chunk = f.read(8 << 20);
    if (chunk.isEmpty()) break;
    std::string hay = carry + chunk.toStdString();
    std::size_t at = 0;
    std::size_t next = 0;
    while ((at = hay.find(needle, next)) != std::string::npos) {
      ++found;
      next = at + needle.size();
    }
    const std::size_t keep = qMin(hay.size() - qMin(hay.size(), next), needle.size() - 1);
    carry = hay.substr(hay.size() - keep);
  }
  return found;
}

struct Case {
  const char* name;
  qint64 bytes;
  QString mkfs;
  QStringList mkfsOptions;
  const char* fsType;
  const char* firstOptions;  // while the deleted data and the later files are written
  const char* mountOptions;  // for the fill
  int smallFiles;       // files of 4 KiB made after the deletion
  qint64 preallocated;  // bytes a file made after the deletion reserves (fallocate) and never writes
  QString why;          // a reason the count must give when it is not 0
  bool dataSpaceFilled = false;  // what is left must fit in the room of the metadata chunks
  bool refused = false;     // the run must fail with FreeSpaceFill::compressesText
};

// Btrfs: the raw bytes its metadata chunks hold free now, as btrfs-progs reports them; -1 unknown.
qint64 btrfsMetadataFree(const QString& mp) {
  QProcess p;
  p.start(QStringLiteral("btrfs"), {"filesystem", "df", "-b", mp});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return -1;
  const QRegularExpression line(QStringLiteral("^Metadata, (\\w+): total=(\\d+), used=(\\d+)$"),
                                QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
  if (!m.hasMatch()) return -1;
  const qint64 copies = m.captured(1) == "DUP" ? 2 : 1;
  return (m.captured(2).toLongLong() - m.captured(3).toLongLong()) * copies;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FillUnreached : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(FillUnreached, WhatStaysOnTheDeviceIsCountedWithItsReason) {
  const Case& c = GetParam();
  LoopVolume v(c.bytes);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format(c.mkfs, c.mkfsOptions)) << v.error().toStdString();
  const QString mp = v.dir() + "/mnt";
  ASSERT_TRUE(QDir().mkpath(mp));
  const auto mountWith = [&](const char* options) {
    return ::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(mp).constData(), c.fsType, 0, options) == 0;
  };
  ASSERT_TRUE(mountWith(c.firstOptions)) << std::strerror(errno);

  const std::string marker = "ORVELLE-UNREACHED-" + std::to_string(::getpid()) + "-SECRET|";
  // Small files first (Btrfs keeps their data inside its metadata), then one across the volume.
  ASSERT_TRUE(QDir().mkpath(mp + "/small"));
  std::string smallText;
  while (smallText.size() < 1500) smallText += marker;
  for (int i = 0; i < 300; ++i) {
    QFile f(mp + "/small/s" + QString::number(i));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(smallText.data(), qint64(smallText.size())) == qint64(smallText.size()));
  }
  ::sync();
  ASSERT_GT(markerUntilFull(mp + "/secret.bin", marker), c.bytes / 4);
  ASSERT_TRUE(QFile::remove(mp + "/secret.bin"));
  ASSERT_TRUE(QDir(mp + "/small").removeRecursively());
  ::sync();
    // Made after the deletion: each takes a cluster of which it writes one block.
  if (c.smallFiles > 0) {
    ASSERT_TRUE(QDir().mkpath(mp + "/later"));
    const QByteArray page(4096, 'p');
    for (int i = 0; i < c.smallFiles; ++i) {
      QFile f(mp + "/later/f" + QString::number(i));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(page) == page.size());
    }
    // And one in many pieces: more runs than its inode holds, so a block of extents as well.
    QFile sparse(mp + "/later/pieces");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(sparse.seek(qint64(i) << 20) && sparse.write(page) == page.size());
    sparse.close();
    ::sync();
  }
  ASSERT_TRUE(v.unmount(mp));
  ASSERT_TRUE(mountWith(c.mountOptions)) << std::strerror(errno);
  if (c.preallocated > 0) {
    const int fd = ::open(QFile::encodeName(mp + "/reserved.bin").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fallocate(fd, 0, 0, off_t(c.preallocated)), 0) << std::strerror(errno);
    ::fsync(fd);
    ::close(fd);
  }
  const QString image = v.dir() + "/image";
  ASSERT_GT(occurrences(image, marker), 0) << "the deleted data should still be on the device";

  FreeSpaceFill fill;
  fill.setFillUnit(32'000'000);
  const std::optional<QString> ended = fillToTheEnd(fill, targetOf(v, mp));
  ASSERT_TRUE(ended) << "the fill never ended";
  const QString error = *ended;
  if (c.refused) {
    EXPECT_EQ(error, FreeSpaceFill::compressesText());
    EXPECT_EQ(fill.bytesWritten(), 0);
    EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
    return;
  }
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(fill.keptFreeBytes(), 0);
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
  // What Btrfs keeps for its metadata is out of the fill's reach and counted (up to what the
  // fill's own files took from it and gave back).
  qint64 metadataFree = 0;
  if (QLatin1String(c.fsType) == QLatin1String("btrfs")) {
    metadataFree = btrfsMetadataFree(mp);
    ASSERT_GT(metadataFree, 0);
    EXPECT_GE(fill.unreachedBytes() + (8LL << 20), metadataFree);
  }
  ASSERT_TRUE(v.unmount(mp));
  const qint64 left = occurrences(image, marker);
  ASSERT_GE(left, 0);
  // Every marker byte left lies in what was counted; the count says why.
  EXPECT_LE(left * qint64(marker.size()), fill.unreachedBytes())
      << left << " markers left, " << fill.unreachedBytes() << " bytes counted";
  // Btrfs: the data space is filled whole (compressed or not); what may stay lies in the room of
  // its metadata chunks, where it kept the small files' data.
  if (c.dataSpaceFilled) {
    EXPECT_LE(left * qint64(marker.size()), metadataFree);
  }
  if (fill.unreachedBytes() > 0) {
    EXPECT_TRUE(fill.unreachedWhy().contains(c.why)) << fill.unreachedWhy().toStdString();
  }
  RecordProperty("marker_lines_left", int(left));
  RecordProperty("unreached_bytes", QString::number(fill.unreachedBytes()).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, FillUnreached,
    ::testing::Values(
        Case{"ext4_bigalloc_small_files_after",
             160LL << 20,
             "mkfs.ext4",
             {"-q", "-b", "4096", "-O", "bigalloc", "-C", "65536", "-E", "lazy_itable_init=0,lazy_journal_init=0"},
             "ext4",
             "",
             "",
             600,
             0,
             FreeSpaceFill::clusterEndsWhy()},
        Case{"ext4_preallocated_after",
             128LL << 20,
             "mkfs.ext4",
             {"-q", "-b", "4096", "-E", "lazy_itable_init=0,lazy_journal_init=0"},
             "ext4",
             "",
             "",
             0,
             16LL << 20,
             FreeSpaceFill::reservedUnwrittenWhy()},
        Case{"xfs", 320LL << 20, "mkfs.xfs", {"-q", "-f"}, "xfs", "", "", 0, 16LL << 20, FreeSpaceFill::keptBackWhy()},
        Case{"btrfs", 384LL << 20, "mkfs.btrfs", {"-q", "-f"}, "btrfs", "nodiscard", "nodiscard", 200, 0, FreeSpaceFill::btrfsWhy(), true},
        Case{"btrfs_compressed",
             384LL << 20,
             "mkfs.btrfs",
             {"-q", "-f"},
             "btrfs",
             "nodiscard",
             "nodiscard,compress=zstd",
             0,
             0,
             FreeSpaceFill::btrfsWhy(),
             true},
        Case{"btrfs_compress_force",
             384LL << 20,
             "mkfs.btrfs",
             {"-q", "-f"},
             "btrfs",
             "nodiscard",
             "nodiscard,compress-force=zstd",
             0,
             0,
             {},
             false,
             true}),
    [](const auto& p) { return std::string(p.param.name); });
