// The free-space fill judged on the raw image: a deleted file's data written across the whole
// volume is gone afterwards, whatever the cluster or block size (ext4's bigalloc clusters of 16
// blocks included), ext4's reserved-cluster pool included; so are small deleted files, but for
// those ext4 keeps inside their inodes (inline_data), which the result names instead. The pool
// stays until the rest of the volume is full and is back at its value before the fill folder
// goes, and a pool left emptied by a run that never ended is put back at the next start.
#include "Ext4ReservePool.h"
#include "Ext4Superblock.h"
#include "FillPlan.h"
#include "FreeSpaceFill.h"
#include "WipeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Kind { ExFAT, FAT32, Ext4 };

struct Volume {
  const char* name;
  const char* mkfs;
  QStringList options;
  qint64 bytes;
  qint64 unit;  // the block size statvfs gives for what mkfs was asked for
  Kind kind;
  bool dataInRecords = false;  // small files' data kept inside their inodes
  // Counted as not reached: the unused ends of the clusters the top folder and lost+found own
  // (bigalloc), which the fill cannot write without writing into those folders.
  qint64 unreachedAtMost = 0;
};

// Small files, each well inside what an inode can hold; the number written.
int smallFiles(const QString& folder, const std::string& marker, int count) {
  int made = 0;
  for (int i = 0; i < count; ++i) {
    const std::string text = marker + std::to_string(i);
    QFile f(folder + "/small" + QString::number(i));
    if (f.open(QIODevice::WriteOnly) && f.write(text.data(), qint64(text.size())) == qint64(text.size())) ++made;
  }
  return made;
}

bool kernelHasVfat() {
  QFile f(QStringLiteral("/proc/filesystems"));
  return f.open(QIODevice::ReadOnly) && f.readAll().contains("\tvfat\n");
}

// Mounted natively (ext4, FAT32) or through FUSE (exFAT) at v.dir()/mnt; empty on failure.
QString mountVolume(LoopVolume& v, Kind kind) {
  if (kind == Kind::Ext4) return v.mountExt4("mnt");
  if (kind == Kind::ExFAT) return v.mountExfat("mnt");
  const QString mp = v.dir() + "/mnt";
  QDir().mkpath(mp);
  return ::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(mp).constData(), "vfat", 0, nullptr) == 0
             ? mp
             : QString();
}

void PrintTo(const Volume& v, std::ostream* os) { *os << v.name; }

class FillEveryBlock : public ::testing::TestWithParam<Volume> {};

// The record of pools to put back stays inside the test.
QString testRecord() {
  static QTemporaryDir dir;
  return dir.path() + "/pool-record";
}

}  // namespace

TEST_P(FillEveryBlock, NoMarkerByteSurvivesInTheImage) {
  const Volume& c = GetParam();
  if (c.kind == Kind::FAT32 && !kernelHasVfat())
    GTEST_SKIP() << "this kernel has no vfat driver: FAT32 volumes cannot be mounted here";
  const bool ext4 = c.kind == Kind::Ext4;
  Ext4ReservePool::setRecordPathForTesting(testRecord());
  LoopVolume v(c.bytes);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  QStringList options = c.options;
  options << (c.kind == Kind::FAT32 ? "-n" : "-L") << uniqueLabel("E");
  ASSERT_TRUE(v.format(c.mkfs, options)) << v.error().toStdString();
  const QString mp = mountVolume(v, c.kind);
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  struct statvfs sv {};
  ASSERT_EQ(::statvfs(QFile::encodeName(mp).constData(), &sv), 0);
  ASSERT_EQ(qint64(sv.f_frsize), c.unit) << "the volume was not made with the allocation unit the case names";

  std::optional<qint64> pool;
  if (ext4) {
    pool = Ext4ReservePool::read(v.name());
    ASSERT_TRUE(pool && *pool > 0) << "an ext4 volume has a reserved-cluster pool";
  }
  const std::string marker = "ORVELLE-EVERY-BLOCK-" + std::to_string(::getpid()) + "-SECRET|";
  const std::string small = "ORVELLE-SMALL-" + std::to_string(::getpid()) + "-";
  ASSERT_TRUE(QDir().mkpath(mp + "/small"));
  ASSERT_EQ(smallFiles(mp + "/small", small, 40), 40);
  ASSERT_GT(markerUntilFull(mp + "/secret.bin", marker), c.bytes / 2);
  ASSERT_TRUE(QFile::remove(mp + "/secret.bin"));
  ASSERT_TRUE(QDir(mp + "/small").removeRecursively());
  ::sync();
  const std::string image = (v.dir() + "/image").toStdString();
  ASSERT_TRUE(fileContains(image, marker)) << "the deleted data should still be on the device";
  ASSERT_TRUE(fileContains(image, small)) << "the small files' data should still be on the device";

  FreeSpaceFill fill;
  // Whole fill files that are no whole number of clusters, and a remainder, on a small volume.
  fill.setFillUnit(8'000'000);
  std::vector<std::optional<qint64>> poolAtProgress;
  std::optional<qint64> poolBeforeRemoval;
  fill.setAtProgressForTesting([&](float) {
    if (ext4) poolAtProgress.push_back(Ext4ReservePool::read(v.name()));
  });
  qint64 largestFile = 0;
  fill.setBeforeRemovalForTesting([&](const QString& folder) {
    if (ext4) poolBeforeRemoval = Ext4ReservePool::read(v.name());
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) largestFile = qMax(largestFile, f.size());
  });
  const std::optional<QString> error = fillToTheEnd(fill, targetOf(v, mp));
  ASSERT_TRUE(error) << "the fill never ended";
  EXPECT_TRUE(error->isEmpty()) << error->toStdString();
  EXPECT_LE(fill.unreachedBytes(), c.unreachedAtMost);
  if (fill.unreachedBytes() > 0) {
    EXPECT_EQ(fill.unreachedWhy(), FreeSpaceFill::clusterEndsWhy());
  }
  EXPECT_EQ(fill.keptFreeBytes(), 0);
  EXPECT_EQ(fill.leavesDataInRecords(), c.dataInRecords);
  // The planned files are written whole (on ext4 their clusters asked for first), not only the
  // pieces that go where no whole file fits any more.
  EXPECT_GE(largestFile, 8'000'000 + FillPlan::kWholeExtra);
  if (ext4) {
    // Emptied only once the rest was full (the marker's data in its clusters is gone all the
    // same), and put back before the files are removed.
    ASSERT_FALSE(poolAtProgress.empty());
    for (const std::optional<qint64>& p : poolAtProgress) EXPECT_EQ(p, pool);
    EXPECT_EQ(poolBeforeRemoval, pool);
    EXPECT_EQ(Ext4ReservePool::read(v.name()), pool);
    EXPECT_FALSE(QFile::exists(testRecord()));
  }
  ASSERT_TRUE(v.unmount(mp));
  EXPECT_FALSE(fileContains(image, marker));
  // What inodes keep is out of any fill's reach, and said so (above); elsewhere it is gone.
  if (!c.dataInRecords) {
    EXPECT_FALSE(fileContains(image, small));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, FillEveryBlock,
    ::testing::Values(Volume{"exFAT_4KiB", "mkfs.exfat", {"-c", "4K"}, 64LL << 20, 4096, Kind::ExFAT},
                      Volume{"exFAT_32KiB", "mkfs.exfat", {"-c", "32K"}, 96LL << 20, 32768, Kind::ExFAT},
                      Volume{"exFAT_128KiB", "mkfs.exfat", {"-c", "128K"}, 128LL << 20, 131072, Kind::ExFAT},
                      Volume{"FAT32_1KiB", "mkfs.fat", {"-F", "32", "-s", "2"}, 128LL << 20, 1024, Kind::FAT32},
                      Volume{"ext4_1KiB", "mkfs.ext4", {"-q", "-b", "1024", "-E", "lazy_itable_init=0,lazy_journal_init=0"},
                             64LL << 20, 1024, Kind::Ext4},
                      Volume{"ext4_4KiB", "mkfs.ext4", {"-q", "-b", "4096", "-E", "lazy_itable_init=0,lazy_journal_init=0"},
                             96LL << 20, 4096, Kind::Ext4},
                      Volume{"ext4_bigalloc_64KiB",
                             "mkfs.ext4",
                             {"-q", "-b", "4096", "-O", "bigalloc", "-C", "65536", "-E", "lazy_itable_init=0,lazy_journal_init=0"},
                             128LL << 20,
                             4096,
                             Kind::Ext4,
                             false,
                             2 * 65536},
                      Volume{"ext4_inline_data",
                             "mkfs.ext4",
                             {"-q", "-b", "4096", "-O", "inline_data", "-E", "lazy_itable_init=0,lazy_journal_init=0"},
                             96LL << 20,
                             4096,
                             Kind::Ext4,
                             true}),
    [](const auto& p) { return std::string(p.param.name); });

// A run that never put the pool back (killed, crashed): the next start does, where the pool still
// reads 0 as the run left it; a pool set since is left alone.
TEST(FillEveryBlock, APoolLeftEmptiedIsPutBackAtTheNextStart) {
  Ext4ReservePool::setRecordPathForTesting(testRecord());
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", uniqueLabel("P", 16)})) << v.error().toStdString();
  ASSERT_FALSE(v.mountExt4("mnt").isEmpty()) << v.error().toStdString();
  const std::optional<qint64> pool = Ext4ReservePool::read(v.name());
  ASSERT_TRUE(pool && *pool > 1);
  for (const bool changedSince : {false, true}) {
    SCOPED_TRACE(changedSince);
    {
      auto* left = new Ext4ReservePool(v.dev());  // never destroyed: the process "died" with it
      ASSERT_TRUE(left->emptied());
    }
    ASSERT_EQ(Ext4ReservePool::read(v.name()), std::optional<qint64>(0));
    ASSERT_TRUE(QFile::exists(testRecord()));
    if (changedSince) {
      ASSERT_TRUE(Ext4ReservePool::write(v.name(), *pool - 1));
    }
    Ext4ReservePool::restoreRecorded();
    EXPECT_EQ(Ext4ReservePool::read(v.name()), changedSince ? *pool - 1 : *pool);
    EXPECT_FALSE(QFile::exists(testRecord()));
    ASSERT_TRUE(Ext4ReservePool::write(v.name(), *pool));
  }
}

// The superblock is read only from the volume's own block device: a mount source that names
// another device (a node replaced, a stale table) is passed over for the kernel's own name.
TEST(Ext4SuperblockRead, OnlyTheVolumesOwnDeviceIsRead) {
  LoopVolume plain(64LL << 20), big(128LL << 20);
  ASSERT_TRUE(plain.ok() && big.ok());
  ASSERT_TRUE(plain.format("mkfs.ext4", {"-q", "-F", "-b", "4096"})) << plain.error().toStdString();
  ASSERT_TRUE(big.format("mkfs.ext4", {"-q", "-F", "-b", "4096", "-O", "bigalloc", "-C", "65536"})) << big.error().toStdString();
  struct Case {
    const LoopVolume& volume;
    QString source;
    qint64 cluster;
  };
  for (const Case& c : {Case{plain, big.node(), 4096}, Case{big, plain.node(), 65536}, Case{plain, plain.node(), 4096}}) {
    SCOPED_TRACE(c.source.toStdString());
    const std::optional<Ext4Superblock> sb = Ext4Superblock::read(c.volume.dev(), c.source);
    ASSERT_TRUE(sb.has_value());
    EXPECT_EQ(sb->clusterBytes, c.cluster);
    EXPECT_EQ(sb->blockBytes, 4096);
  }
}
