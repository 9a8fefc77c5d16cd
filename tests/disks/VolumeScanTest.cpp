// Volume scans over real loop volumes, the scanner's one-at-a-time rule, and mount notifications.
#include "DiskQueries.h"
#include "LoopVolume.h"
#include "MountedVolumes.h"
#include "NotificationCenter.h"
#include "ResourcePaths.h"
#include "VolumeScanner.h"
#include "WatchMountUnmount.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/mount.h>

namespace {

// One application object is made on the first call and kept for the whole process. argc and argv
// are static because QCoreApplication keeps a reference to them, so they must outlive it.
QCoreApplication* app() {
  static int argc = 1;
  static char name[] = "disks_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = new QCoreApplication(argc, argv);
  return a;
}

// Runs the event loop until cond holds or the limit passes; returns cond().
template <typename F>
bool processUntil(F cond, int limitMs) {
  // Events are handled in 20 ms slices. cond() is checked once more after the loop, so a condition
  // met in the last slice still counts.
  QDeadlineTimer deadline(limitMs);
  while (!cond() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

class VolumeScan : public ::testing::Test {
 protected:
  // The application must exist before any scanner or watcher is made, since their signals are
  // delivered through its event loop.
  void SetUp() override {
    app();
    ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  }
};

// Other volumes of the machine also show up in a scan, so results are narrowed to one device node
// before they are counted.
QList<VolumeObj> recordsOf(const QList<VolumeObj>& list, const QString& node) {
  QList<VolumeObj> out;
  for (const VolumeObj& v : list)
    if (v.volumePath == node) out << v;
  return out;
}

TEST_F(VolumeScan, TwoMountedLoopVolumesGiveTwoExactRecords) {
  LoopVolume ext, ex;
  ASSERT_TRUE(ext.ok() && ex.ok()) << ext.error().toStdString() << ex.error().toStdString();
  const QString extName = uniqueLabel("scan ext ", 16), exName = uniqueLabel("scan ex ");
  ASSERT_TRUE(ext.format("mkfs.ext4", {"-q", "-L", extName}));
  ASSERT_TRUE(ex.format("mkfs.exfat", {"-L", exName}));
  const QString extMp = ext.mountExt4("mnt");
  const QString exMp = ex.mountExfat("mnt");
  ASSERT_FALSE(extMp.isEmpty() || exMp.isEmpty()) << ext.error().toStdString() << ex.error().toStdString();
  // A second mount of the same volume still makes one row.
  ASSERT_FALSE(ext.mountExt4("again").isEmpty());

  // The mount list has one entry per mount, so ext's node appears twice, each entry with the loop
  // device's name as bsdName. Pseudo file systems must not appear at all.
  const QList<MountedVolume> mounted = MountedVolumes::list();
  int ours = 0;
  for (const MountedVolume& m : mounted) {
    EXPECT_FALSE(MountTable::isPseudoFileSystem(m.fsType)) << m.fsType.toStdString();
    if (m.deviceNode == ext.node()) {
      ++ours;
      EXPECT_EQ(m.bsdName, ext.name());
    }
  }
  EXPECT_EQ(ours, 2);

  // Even with two mounts of ext, each node must give exactly one record when answered by the real
  // diskutil query.
  const QList<VolumeObj> list = VolumeRecords::scanVolumes(VolumeScreen::Repair, mounted, &DiskQueries::getDisjInfo);
  struct Expect {
    const LoopVolume& v;
    QString mp, fs, name;
  };
  for (const Expect& e : {Expect{ext, extMp, "ext4", extName}, Expect{ex, exMp, "ExFAT", exName}}) {
    const QList<VolumeObj> found = recordsOf(list, e.v.node());
    ASSERT_EQ(found.size(), 1) << e.v.node().toStdString();
    const VolumeObj& r = found.first();
    EXPECT_EQ(r.volumeName, e.name);
    EXPECT_EQ(r.volumeMountPoint, e.mp);
    EXPECT_EQ(r.diskType, e.fs);
    EXPECT_EQ(r.volumeTotalSizeNum, deviceSize(e.v.node()));
    EXPECT_EQ(r.volumeFreeSizeNum, freeBytes(e.mp));
    EXPECT_EQ(r.volumeTotalSize, DiskQueries::byteToSizeWithByte(quint64(deviceSize(e.v.node()))));
    EXPECT_EQ(r.diskUUID, blkidValue(e.v.node(), "UUID"));
    EXPECT_EQ(r.parentWholeDisk, e.v.name());
    EXPECT_TRUE(r.bCanEject);
  }

  // The same through the scanner, as the wipe screen sees it.
  VolumeScanner scanner(VolumeScreen::Wipe);
  bool done = false;
  // scanFinished arrives through the event loop, so the test waits in processUntil for up to two
  // minutes instead of checking right after the call.
  QObject::connect(&scanner, &VolumeScanner::scanFinished, [&] { done = true; });
  scanner.getallVolumes();
  ASSERT_TRUE(processUntil([&] { return done; }, 120000));
  const QList<VolumeObj> wipe = recordsOf(scanner.volumes(), ex.node());
  ASSERT_EQ(wipe.size(), 1);
  EXPECT_EQ(wipe.first().volumeType, "ExFAT");
  EXPECT_EQ(wipe.first().diskUUID, "");
}

// The scan function blocks on a semaphore. getallVolumes returns while the scan is still running,
// so it must run on another thread. Three requests give two runs: both requests made during the
// first scan fold into one more scan.
TEST_F(VolumeScan, OneScanAtATimeAndOneMoreForRequestsDuringIt) {
  VolumeScanner scanner(VolumeScreen::Repair);
  QSemaphore gate;
  // Atomic because the count is raised on the scan thread and read here.
  std::atomic<int> runs{0};
  scanner.setScanFunction([&] {
    const int n = ++runs;
    gate.acquire();
    VolumeObj v;
    v.volumeName = QString::number(n);
    return QList<VolumeObj>{v};
  });
  int finished = 0;
  QObject::connect(&scanner, &VolumeScanner::scanFinished, [&] { ++finished; });
  scanner.getallVolumes();
  EXPECT_TRUE(scanner.isScanning());
  scanner.getallVolumes();
  scanner.getallVolumes();
  // One permit lets exactly one blocked run finish.
  gate.release(1);
  ASSERT_TRUE(processUntil([&] { return finished == 1; }, 60000));
  EXPECT_TRUE(scanner.isScanning());  // the one extra scan for the two requests
  gate.release(1);
  ASSERT_TRUE(processUntil([&] { return finished == 2; }, 60000));
  EXPECT_FALSE(scanner.isScanning());
  EXPECT_EQ(runs.load(), 2);
  ASSERT_EQ(scanner.volumes().size(), 1);
  // The second run's result replaces the first, so the list holds only "2".
  EXPECT_EQ(scanner.volumes().first().volumeName, "2");
}

// Each of the two watchers must post one mount and one unmount notification for this mount point,
// told apart by the sender of each notification.
TEST_F(VolumeScan, MountAndUnmountPostOneNotificationPerWatcher) {
  LoopVolume v;
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", uniqueLabel("notify ", 16)}));
  const QString mp = v.dir() + "/mnt";

  struct Seen {
    QString name;
    QObject* sender;
  };
  QList<Seen> seen;
  QObject context;
  auto* center = NotificationCenter::defaultCenter();
  for (const char* name : {MCVolumeMountNotification, MCVolumeUnmountNotification}) {
    const QString n = QString::fromLatin1(name);
    // n is captured by value because the loop variable does not outlive the loop. Filtering by
    // MountPoint ignores mounts made elsewhere on the machine.
    center->observe(n, &context, [&seen, n, mp](QObject* sender, const QVariantMap& info) {
      if (info.value("MountPoint").toString() == mp) seen << Seen{n, sender};
    });
  }
  // The wipe screen and the format screen each keep a watcher.
  WatchMountUnmount wipeWatcher, repairWatcher;
  auto count = [&](const char* name, QObject* sender) {
    int c = 0;
    for (const Seen& s : seen)
      if (s.name == QLatin1String(name) && s.sender == sender) ++c;
    return c;
  };

  ASSERT_EQ(v.mountExt4("mnt"), mp) << v.error().toStdString();
  EXPECT_TRUE(processUntil([&] { return seen.size() >= 2; }, 30000));
  ASSERT_TRUE(v.unmount(mp));
  EXPECT_TRUE(processUntil([&] { return seen.size() >= 4; }, 30000));
  // Both pointers are cast to QObject* so the braced list has a single element type.
  for (QObject* w : {static_cast<QObject*>(&wipeWatcher), static_cast<QObject*>(&repairWatcher)}) {
    EXPECT_EQ(count(MCVolumeMountNotification, w), 1);
    EXPECT_EQ(count(MCVolumeUnmountNotification, w), 1);
  }
  // Exactly four, so neither watcher posted any event twice.
  EXPECT_EQ(seen.size(), 4);
}

}  // namespace
