// The fill plan: how a pass divides the free space into numbered fill files, and its texts.
#include "FillPlan.h"
#include "MountTable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/sysmacros.h>

TEST(FillPlan, DividesFreeSpaceIntoNumberedFiles) {
  struct Case {
    qint64 free;
    qint64 count, rest;
    float onesPro;
    QStringList files;  // whole files from 0, then the remainder
  };
  const Case cases[] = {
      {200'000'000, 1, 72'000'000, 50, {".corvanel_0", ".corvanel_1"}},
      {256'000'000, 2, 0, 50, {".corvanel_0", ".corvanel_1"}},
      {128'000'000, 1, 0, 100, {".corvanel_0"}},
      {100'000'000, 0, 100'000'000, 100, {".corvanel_0"}},
      {3, 0, 3, 100, {".corvanel_0"}},
      {1'000'000'000, 7, 104'000'000, 12.5f, {}},
  };
  for (const Case& c : cases) {
    const FillPlan p = FillPlan::forFreeBytes(c.free);
    EXPECT_EQ(p.count, c.count) << c.free;
    EXPECT_EQ(p.rest, c.rest) << c.free;
    EXPECT_FLOAT_EQ(p.onesPro, c.onesPro) << c.free;
    // Every unit of free space gets a file: the whole files and the remainder cover it all.
    EXPECT_EQ(p.count * p.unit + p.rest, c.free);
    QStringList names;
    for (qint64 k = 0; k < p.fileCount(); ++k) names << FillPlan::fileName(k);
    if (!c.files.isEmpty()) {
      EXPECT_EQ(names, c.files) << c.free;
    }
  }
  EXPECT_EQ(FillPlan::forFreeBytes(200'000'000).wholeFileSize(), 128'008'008);
}

TEST(FillPlan, NoFreeSpaceWritesNothing) {
  for (qint64 free : {qint64(0), qint64(-5)}) {
    const FillPlan p = FillPlan::forFreeBytes(free);
    EXPECT_EQ(p.fileCount(), 0);
    EXPECT_TRUE(std::isinf(p.onesPro));
  }
}

TEST(FillPlan, ProgressTexts) {
  EXPECT_EQ(FillPlan::progressText(50, 1, 1), "Erased 50.00% in 1 of 1 pass");
  EXPECT_EQ(FillPlan::progressText(12.5f, 2, 3), "Erased 12.50% in 2 of 3 passes");
  // 100 or more shows as 99 until the pass ends; the pass is held within 1 and the count.
  EXPECT_EQ(FillPlan::progressText(100, 1, 1), "Erased 99.00% in 1 of 1 pass");
  EXPECT_EQ(FillPlan::progressText(150, 0, 2), "Erased 99.00% in 1 of 2 passes");
  EXPECT_EQ(FillPlan::progressText(10, 9, 2), "Erased 10.00% in 2 of 2 passes");
  EXPECT_EQ(FillPlan::passEndText(1, 1), "Erased 100% in 1 of 1 pass");
  EXPECT_EQ(FillPlan::passEndText(3, 3), "Erased 100% in 3 of 3 passes");
}

TEST(FillPlan, AVolumeTheSystemRunsFromKeepsItsReservedBlocksAndAMargin) {
  const qint64 MiB = 1 << 20, GiB = 1LL << 30;
  EXPECT_EQ(FillPlan::systemMargin(100 * MiB), 16 * MiB);
  EXPECT_EQ(FillPlan::systemMargin(10 * GiB), 10 * GiB / 100);
  EXPECT_EQ(FillPlan::systemMargin(1000 * GiB), GiB);
  struct Case {
    qint64 free, available, total;
    bool system;
    qint64 fills;
  };
  const Case cases[] = {
      {900 * MiB, 800 * MiB, 1000 * MiB, false, 900 * MiB},  // everything free, reserved included
      {900 * MiB, 800 * MiB, 1000 * MiB, true, 784 * MiB},   // reserved and 16 MiB stay
      {50 * GiB, 45 * GiB, 100 * GiB, true, 44 * GiB},       // reserved and 1% stay
      {10 * MiB, 5 * MiB, 1000 * MiB, true, 0},              // less than the margin: nothing
      {0, 0, 1000 * MiB, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FillPlan::fillableBytes(c.free, c.available, c.total, c.system), c.fills) << c.free << " " << c.system;
}

TEST(FillPlan, SystemMountsAreTheSystemsFoldersAndWhatFstabMountsOutsideTheVolumesRoot) {
  // A stick fstab mounts in the volumes root is no system mount.
  const QString stick = MountTable::volumesRoot() + "/stick";
  const QStringList fstab = MountTable::fstabMountPoints(
      "# /etc/fstab\n"
      "UUID=1 / ext4 errors=remount-ro 0 1\n"
      "UUID=2 /data\\040disk ext4 defaults 0 2\n"
      "UUID=3 none swap sw 0 0\n"
      "/dev/sdc1 " + stick.toUtf8() + " vfat noauto 0 0\n");
  EXPECT_EQ(fstab, (QStringList{"/", "/data disk", stick}));
  for (const char* mp : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home", "/opt", "/srv", "/data disk", "/usr/"})
    EXPECT_TRUE(MountTable::isSystemMountPoint(mp, fstab)) << mp;
  for (const QString& mp : {stick, QString("/mnt/x"), QString("/home/user/stick"), QString("/srv2")})
    EXPECT_FALSE(MountTable::isSystemMountPoint(mp, fstab)) << mp.toStdString();

  // 7:5 is mounted at /mnt/x and at /srv; 7:6 only at /mnt/y.
  const QList<MountEntry> mounts = MountTable::parse(
      "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "60 22 7:5 / /mnt/x rw - ext4 /dev/loop5 rw\n"
      "61 22 7:5 / /srv rw - ext4 /dev/loop5 rw\n"
      "62 22 7:6 / /mnt/y rw - ext4 /dev/loop6 rw\n");
  EXPECT_TRUE(MountTable::holdsSystemMount(makedev(254, 0), mounts, {}));
  EXPECT_TRUE(MountTable::holdsSystemMount(makedev(7, 5), mounts, {}));
  EXPECT_FALSE(MountTable::holdsSystemMount(makedev(7, 6), mounts, {}));
  EXPECT_TRUE(MountTable::holdsSystemMount(makedev(7, 6), mounts, {"/mnt/y"}));
  EXPECT_FALSE(MountTable::holdsSystemMount(0, mounts, {}));
}
