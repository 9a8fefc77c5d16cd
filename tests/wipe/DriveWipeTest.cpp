// Erase Hard Drive on real loop volumes: our diskutil reformats, srm removes what the new file
// system holds, the fill runs; a reformat that fails ends the run.
#include "FreeSpaceFill.h"
#include "WipeRun.h"
#include "WipeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

struct RunResult {
  bool ended = false;
  QString error;
  QStringList texts;
};

RunResult runToEnd(WipeRun& run) {
  RunResult r;
  QObject::connect(&run, &WipeRun::progress, [&](float, const QString& t) { r.texts << t; });
  QObject::connect(&run, &WipeRun::finished, [&](const QString& e) {
    r.ended = true;
    r.error = e;
  });
  run.start();
  processUntil([&] { return r.ended; });
  return r;
}

class DriveWipe : public ::testing::TestWithParam<Fs> {};

}  // namespace

TEST_P(DriveWipe, ReformatsRemovesLeftoversAndFills) {
  LoopVolume v(48LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  qputenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit());
  const QString label = uniqueLabel("DW");
  const QString mp = formatAndMount(v, GetParam(), label);
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const std::string marker = "ORVELLE-DRIVE-" + std::to_string(::getpid()) + "-DATA|";
  ASSERT_TRUE(QDir().mkpath(mp + "/folder/deeper"));
  ASSERT_TRUE(writeMarkerFile(mp + "/folder/deeper/data.bin", marker, 8LL << 20));
  ::sync();
  const WipeTarget t = targetOf(v, mp);
  ASSERT_EQ(t.volume.volumeName, label);

  WipeRun run(WipeRun::Mode::HardDrive, t, 1);
  const RunResult r = runToEnd(run);
  ASSERT_TRUE(r.ended);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_EQ(r.texts.filter("Erased 100%"), QStringList{"Erased 100% in 1 of 1 pass"});
  // Back where it was, under its name, and empty: ext4's lost+found went through srm as well.
  ASSERT_EQ(WipeTargets::findMountPoint(t.device), mp);
  EXPECT_EQ(recordOf(v.node()).volumeName, label);
  EXPECT_EQ(entriesOf(mp), QStringList{});
  ASSERT_TRUE(v.unmount(mp));
  EXPECT_FALSE(fileContains((v.dir() + "/image").toStdString(), marker));
}

INSTANTIATE_TEST_SUITE_P(Fs, DriveWipe, ::testing::Values(Fs::Ext4, Fs::ExFAT),
                         [](const auto& p) { return std::string(fsName(p.param)); });

TEST(DriveWipeFailure, BusyVolumeIsNotReformattedAndTheRunFails) {
  LoopVolume v;
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString mp = formatAndMount(v, Fs::Ext4, uniqueLabel("BUSY"));
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_TRUE(writeMarkerFile(mp + "/open.txt", "kept", 100));
  const int fd = ::open(QFile::encodeName(mp + "/open.txt").constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  WipeRun run(WipeRun::Mode::HardDrive, targetOf(v, mp), 1);
  const RunResult r = runToEnd(run);
  ::close(fd);
  // The tool's own reason, not a guess at one.
  EXPECT_TRUE(r.error.startsWith("The hard drive could not be reformatted: ")) << r.error.toStdString();
  EXPECT_TRUE(r.error.contains("busy")) << r.error.toStdString();
  EXPECT_TRUE(r.texts.isEmpty());
  EXPECT_EQ(entriesOf(mp), (QStringList{"lost+found", "open.txt"}));
}

TEST(DriveWipeFailure, AVolumeDiskutilRefusesFailsWithItsReason) {
  // A loop device set up on a file of the volume: reformatting would pull the file system from
  // under it.
  LoopVolume v;
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString mp = formatAndMount(v, Fs::Ext4, uniqueLabel("HELD"));
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_TRUE(writeMarkerFile(mp + "/inner.img", "inner", 1 << 20));
  QProcess losetup;
  losetup.start("losetup", {"--find", "--show", mp + "/inner.img"});
  ASSERT_TRUE(losetup.waitForFinished(10000));
  const QString inner = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
  ASSERT_TRUE(inner.startsWith("/dev/loop")) << inner.toStdString();
  // Detached on every path, before the volume is unmounted.
  const std::unique_ptr<void, std::function<void(void*)>> detach(
      reinterpret_cast<void*>(1), [inner](void*) { QProcess::execute("losetup", {"-d", inner}); });
  WipeRun run(WipeRun::Mode::HardDrive, targetOf(v, mp), 1);
  const RunResult r = runToEnd(run);
  EXPECT_TRUE(r.error.contains(inner.mid(5) + "; it will not be touched")) << r.error.toStdString();
  EXPECT_TRUE(r.texts.isEmpty());
  EXPECT_EQ(entriesOf(mp), (QStringList{"inner.img", "lost+found"}));
}

TEST(DriveWipeFailure, CancelDuringTheFillEndsTheRunCancelled) {
  LoopVolume v(48LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString mp = formatAndMount(v, Fs::Ext4, uniqueLabel("CX"));
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  WipeRun run(WipeRun::Mode::HardDrive, targetOf(v, mp), 3);
  run.setFillUnit(1'000'000);
  QObject::connect(&run, &WipeRun::progress, [&](float, const QString& text) {
    if (text.startsWith("Erased")) run.cancel();
  });
  const RunResult r = runToEnd(run);
  EXPECT_EQ(r.error, FreeSpaceFill::cancelledText());
  EXPECT_TRUE(run.wasCancelled());
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
}

namespace {

// Turns discard off on a loop device for the life of the object, as most USB sticks have none: a
// new file system then cannot hand its blocks back, and what it does not write keeps what it held.
struct NoDiscard {
  explicit NoDiscard(const LoopVolume& v) : path("/sys/block/" + v.name() + "/queue/discard_max_bytes") {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) saved = f.readAll().trimmed();
    ok = !saved.isEmpty() && write("0");
  }
  ~NoDiscard() {
    if (ok) write(saved);
  }
  bool write(const QByteArray& value) const {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(value + "\n") > 0;
  }
  QString path;
  QByteArray saved;
  bool ok = false;
};

// Fills the whole device with marker lines.
bool markEveryByte(const QString& node, const std::string& line) {
  const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string block;
  while (block.size() < (1u << 20)) block += line;
  block.resize(1u << 20);
  const qint64 size = deviceSize(node);
  bool ok = size > 0;
  for (qint64 at = 0; at < size && ok; at += qint64(block.size()))
    ok = ::pwrite(fd, block.data(), size_t(std::min<qint64>(qint64(block.size()), size - at)), at) > 0;
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  return ok;
}

struct Overwrite {
  Fs fs;
  int passes;
};

class DriveOverwrite : public ::testing::TestWithParam<Overwrite> {};

}  // namespace

// A drive without discard, every byte of it marker lines before its file system was made: after
// Erase Hard Drive no marker is left anywhere on it, in the areas the new file system keeps for
// itself (backup superblocks, reserved group descriptors) included. Each pass of the level
// covers the whole drive.
TEST_P(DriveOverwrite, NothingOldSurvivesAnywhereOnTheDrive) {
  const Overwrite c = GetParam();
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  NoDiscard noDiscard(v);
  ASSERT_TRUE(noDiscard.ok) << noDiscard.path.toStdString();
  qputenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit());
  const std::string marker = "ORVELLE-OVERWRITE-" + std::to_string(::getpid()) + "-LINE\n";
  ASSERT_TRUE(markEveryByte(v.node(), marker));
  const QString label = uniqueLabel("OW");
  const QString mp = formatAndMount(v, c.fs, label);
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ::sync();
  // What the new file system leaves alone still holds the old lines.
  ASSERT_TRUE(fileContains((v.dir() + "/image").toStdString(), marker));

  WipeRun run(WipeRun::Mode::HardDrive, targetOf(v, mp), c.passes);
  const RunResult r = runToEnd(run);
  ASSERT_TRUE(r.ended);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  const QString words = c.passes == 1 ? "1 of 1 pass" : QString("%1 of %1 passes").arg(c.passes);
  EXPECT_TRUE(r.texts.contains("Overwriting the drive: 100.00% in " + words)) << r.texts.join('|').toStdString();
  EXPECT_GE(run.bytesWritten(), qint64(c.passes) * deviceSize(v.node()));
  ASSERT_EQ(WipeTargets::findMountPoint(targetOf(v, mp).device), mp);
  EXPECT_EQ(recordOf(v.node()).volumeName, label);
  ASSERT_TRUE(v.unmount(mp));
  EXPECT_FALSE(fileContains((v.dir() + "/image").toStdString(), marker));
}

INSTANTIATE_TEST_SUITE_P(Cases, DriveOverwrite,
                         ::testing::Values(Overwrite{Fs::Ext4, 1}, Overwrite{Fs::Ext4, 2}, Overwrite{Fs::ExFAT, 1}),
                         [](const auto& p) {
                           return std::string(fsName(p.param.fs)) + "_passes" + std::to_string(p.param.passes);
                         });

// Cancel while the drive is overwritten: the run ends cancelled, the drive is mounted where it
// was, the fill never starts, and the bytes written so far are counted.
TEST(DriveWipeFailure, CancelDuringTheOverwriteEndsTheRunCancelledAndCountsWhatWasWritten) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  qputenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit());
  const QString mp = formatAndMount(v, Fs::Ext4, uniqueLabel("OC"));
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const WipeTarget t = targetOf(v, mp);
  WipeRun run(WipeRun::Mode::HardDrive, t, 3);
  // Once some of the drive is written for sure.
  QObject::connect(&run, &WipeRun::progress, [&](float percent, const QString& text) {
    if (text.startsWith("Overwriting") && percent > 0) run.cancel();
  });
  const RunResult r = runToEnd(run);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.error, FreeSpaceFill::cancelledText());
  EXPECT_TRUE(r.texts.filter("Erased").isEmpty()) << r.texts.join('|').toStdString();
  EXPECT_GT(run.bytesWritten(), 0);
  // diskutil has ended and put the volume back.
  EXPECT_EQ(WipeTargets::findMountPoint(t.device), mp);
}

// Leaving the program while the drive is overwritten: diskutil is stopped and waited for, and the
// drive is mounted where it was when the run is gone.
TEST(DriveWipeFailure, LeavingDuringTheOverwriteLeavesTheDriveMounted) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  qputenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit());
  const QString mp = formatAndMount(v, Fs::Ext4, uniqueLabel("OL"));
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const WipeTarget t = targetOf(v, mp);
  bool left = false;
  {
    WipeRun run(WipeRun::Mode::HardDrive, t, 3);
    QObject::connect(&run, &WipeRun::progress, [&](float percent, const QString& text) {
      if (text.startsWith("Overwriting") && percent > 0 && !left) {
        left = true;
        run.stopAndWait();
      }
    });
    run.start();
    processUntil([&] { return left; });
    ASSERT_TRUE(left);
    EXPECT_EQ(WipeTargets::findMountPoint(t.device), mp);
  }
  EXPECT_EQ(WipeTargets::findMountPoint(t.device), mp);
}

// A drive whose writes fail part of the way: a loop device over an image larger than the small
// memory file system that holds it. The run fails with diskutil's reason and how far the overwrite
// got.
TEST(DriveWipeFailure, AFailedOverwriteSaysHowFarItGot) {
  LoopVolume v(1LL << 20);  // only for its private folder, cleaned whatever happens
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  qputenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit());
  const QString room = v.dir() + "/room";
  ASSERT_TRUE(QDir().mkpath(room));
  ASSERT_EQ(::mount("orvelle-test", QFile::encodeName(room).constData(), "tmpfs", 0, "size=24m"), 0);
  QString node;
  const QString mp = v.dir() + "/mnt";
  // On every path: the volume, then the device, then the memory file system it lives in.
  struct Teardown {
    QString room, mp;
    QString* node;
    ~Teardown() {
      for (int attempt = 0; attempt < 100; ++attempt) {
        if (::umount2(QFile::encodeName(mp).constData(), UMOUNT_NOFOLLOW) != 0 && errno != EBUSY) break;
        ::usleep(100 * 1000);
      }
      if (!node->isEmpty()) QProcess::execute("losetup", {"-d", *node});
      if (::umount2(QFile::encodeName(room).constData(), 0) != 0)
        ::umount2(QFile::encodeName(room).constData(), MNT_DETACH);
    }
  } teardown{room, mp, &node};
  {
    QFile image(room + "/image");
    ASSERT_TRUE(image.open(QIODevice::WriteOnly) && image.resize(64LL << 20));
  }
  QProcess losetup;
  losetup.start("losetup", {"--find", "--show", room + "/image"});
  ASSERT_TRUE(losetup.waitForFinished(60000));
  node = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
  ASSERT_TRUE(node.startsWith("/dev/loop")) << node.toStdString();
  QProcess mkfs;
  mkfs.start("/usr/sbin/mkfs.exfat", {"-L", uniqueLabel("SHORT"), node});
  ASSERT_TRUE(mkfs.waitForFinished(60000) && mkfs.exitCode() == 0);
  ASSERT_TRUE(QDir().mkpath(mp));
  QProcess mount;
  mount.start("/usr/sbin/mount.exfat-fuse", {node, mp});
  ASSERT_TRUE(mount.waitForFinished(60000) && mount.exitCode() == 0);
  VolumeObj rec = recordOf(node);
  ASSERT_FALSE(rec.volumePath.isEmpty());
  WipeRun run(WipeRun::Mode::HardDrive, WipeTarget::snapshot(rec), 1);
  const RunResult r = runToEnd(run);
  ASSERT_TRUE(r.ended);
  EXPECT_TRUE(r.error.startsWith("The hard drive could not be reformatted: ")) << r.error.toStdString();
  EXPECT_TRUE(r.error.contains(QRegularExpression(" after [0-9.]+ ([KMG]B|bytes) of 67.11 MB in pass 1 of 1 ")))
      << r.error.toStdString();
  EXPECT_TRUE(r.texts.filter("Erased").isEmpty());
}
