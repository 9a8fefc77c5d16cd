// Erase Hard Drive on real loop volumes: our diskutil reformats, srm removes what the new file
// system holds, the fill runs; a reformat that fails ends the run.
#include "FreeSpaceFill.h"
#include "WipeRun.h"
#include "WipeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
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
  QObject::connect(&run, &WipeRun::progress, [&](float, const QString&) { run.cancel(); });
  const RunResult r = runToEnd(run);
  EXPECT_EQ(r.error, FreeSpaceFill::cancelledText());
  EXPECT_TRUE(run.wasCancelled());
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
}
