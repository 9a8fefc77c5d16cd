// The free-space fill on a volume the system runs from. The test process takes a mount namespace
// of its own and mounts its loop volume at /srv there as well: to the fill the volume then holds
// a system folder, while nothing outside this process sees that mount (it goes with the process).
#include "DiskQueries.h"
#include "DoDataBase.h"
#include "Ext4ReservePool.h"
#include "Ext4Superblock.h"
#include "FillPlan.h"
#include "FreeSpaceFill.h"
#include "VolumeScanner.h"
#include "TextImageButton.h"
#include "WipeConfirmDialog.h"
#include "WipeDiskViewController.h"
#include "WipeResultDialog.h"
#include "WipeTestSupport.h"
#include "../common/TestScratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

const bool g_private = TestScratch::privateMounts();

}  // namespace

TEST(FillOnSystemVolume, LeavesTheReservedBlocksAndAMargin) {
  ASSERT_TRUE(g_private);
  LoopVolume v(128LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-m", "5", "-E", "lazy_itable_init=0,lazy_journal_init=0", "-L",
                                     uniqueLabel("system ", 16)}))
      << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), "/srv", nullptr, MS_BIND, nullptr), 0);

  struct statvfs sv {};
  ASSERT_EQ(::statvfs(QFile::encodeName(mp).constData(), &sv), 0);
  const qint64 unit = qint64(sv.f_frsize);
  const qint64 available = qint64(sv.f_bavail) * unit, free = qint64(sv.f_bfree) * unit;
  const qint64 wanted = available - FillPlan::systemMargin(qint64(sv.f_blocks) * unit);
  ASSERT_GT(free, available);  // there are reserved blocks to keep
  ASSERT_GT(wanted, 0);

  FreeSpaceFill fill;
  const qint64 fillUnit = 8'000'000;
  fill.setFillUnit(fillUnit);
  const std::optional<QString> error = fillToTheEnd(fill, targetOf(v, mp));
  ASSERT_TRUE(error) << "the fill never ended";
  EXPECT_TRUE(error->isEmpty()) << error->toStdString();
  // What was planned, and the few bytes each whole file adds.
  const qint64 files = wanted / fillUnit + 1;
  EXPECT_GE(fill.bytesWritten(), wanted - 1'000'000);
  EXPECT_LE(fill.bytesWritten(), wanted + files * FillPlan::kWholeExtra + 1'000'000);
  EXPECT_EQ(::umount2("/srv", 0), 0);
}

// Btrfs gives its files another device number than its mount's: the volume is still known as the
// system's, and the system's share of its free space stays free.
TEST(FillOnSystemVolume, ABtrfsVolumeBoundAtASystemPlaceKeepsTheMargin) {
  ASSERT_TRUE(g_private);
  LoopVolume v(384LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.btrfs", {"-q", "-f"})) << v.error().toStdString();
  const QString mp = v.dir() + "/mnt";
  ASSERT_TRUE(QDir().mkpath(mp));
  ASSERT_EQ(::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(mp).constData(), "btrfs", 0, "nodiscard"), 0);
  ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), "/srv", nullptr, MS_BIND, nullptr), 0);
  const qint64 margin = FillPlan::systemMargin(deviceSize(v.node()));

  FreeSpaceFill fill;
  fill.setFillUnit(8'000'000);
  const std::optional<QString> error = fillToTheEnd(fill, targetOf(v, mp));
  ASSERT_TRUE(error) << "the fill never ended";
  EXPECT_TRUE(error->isEmpty()) << error->toStdString();
  EXPECT_GT(fill.bytesWritten(), 0);
  EXPECT_GE(fill.keptFreeBytes(), margin);
  EXPECT_GE(freeBytes(mp), margin / 2);
  EXPECT_EQ(::umount2("/srv", 0), 0);
}

// Another writer fills a volume the system runs from while the fill runs: the fill's next file
// meets a full volume, and still ext4's reserved pool, which the system's own writers need then,
// is never emptied (its record, written before any emptying, is never made).
TEST(FillOnSystemVolume, APoolIsNeverEmptiedWhenAnotherWriterFillsTheVolume) {
  ASSERT_TRUE(g_private);
  LoopVolume v(128LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-m", "5", "-E", "lazy_itable_init=0,lazy_journal_init=0"}))
      << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), "/srv", nullptr, MS_BIND, nullptr), 0);
  const std::optional<qint64> pool = Ext4ReservePool::read(v.name());
  ASSERT_TRUE(pool && *pool > 0);
  QTemporaryDir records;
  Ext4ReservePool::setRecordPathForTesting(records.path() + "/pool-record");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(records.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);

  FreeSpaceFill fill;
  fill.setFillUnit(8'000'000);
  int steps = 0;
  fill.setAtProgressForTesting([&](float) {
    // Root's writer takes every free block, the reserved ones included (it stops when none is left).
    if (steps++ == 1) (void)writeMarkerFile(mp + "/other-writer", "other", 256LL << 20);
  });
  const std::optional<QString> error = fillToTheEnd(fill, targetOf(v, mp));
  ASSERT_TRUE(error) << "the fill never ended";
  EXPECT_TRUE(error->isEmpty()) << error->toStdString();
  EXPECT_GT(steps, 1);
  char events[4096];
  const ssize_t got = ::read(watch, events, sizeof events);
  const int readError = errno;
  ::close(watch);
  EXPECT_TRUE(got < 0 && readError == EAGAIN) << "the pool was emptied on a volume the system runs from";
  EXPECT_EQ(Ext4ReservePool::read(v.name()), pool);
  EXPECT_EQ(::umount2("/srv", 0), 0);
}

// An ext4 volume whose superblock cannot be read (its device node hidden here by an empty file
// bound over it) may have clusters of any size: every fill file is then a whole number of
// megabytes, which is a whole number of every cluster mke2fs makes by default, never of blocks only.
TEST(FillUnknownCluster, AnUnreadableSuperblockFillsInWholeMegabytes) {
  ASSERT_TRUE(g_private);
  LoopVolume v(128LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-F", "-b", "4096", "-O", "bigalloc", "-C", "65536", "-E",
                                     "lazy_itable_init=0,lazy_journal_init=0"}))
      << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const QString empty = v.dir() + "/not-a-device";
  ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
  const QByteArray node = QFile::encodeName(v.node());
  ASSERT_EQ(::mount(QFile::encodeName(empty).constData(), node.constData(), nullptr, MS_BIND, nullptr), 0);
  struct Unbind {
    QByteArray node;
    ~Unbind() { ::umount2(node.constData(), MNT_DETACH); }
  } unbind{node};
  ASSERT_FALSE(Ext4Superblock::read(v.dev(), v.node()).has_value());
  // The pool emptied at the end of the pass is noted in a record of the test's own.
  QTemporaryDir records;
  Ext4ReservePool::setRecordPathForTesting(records.path() + "/pool-record");

  FreeSpaceFill fill;
  fill.setFillUnit(8'000'000);
  QList<qint64> sizes;
  fill.setBeforeRemovalForTesting([&](const QString& folder) {
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) sizes << f.size();
  });
  WipeTarget target = targetOf(v, mp);
  target.device = v.dev();
  target.mountPoint = mp;
  const std::optional<QString> error = fillToTheEnd(fill, target);
  ASSERT_TRUE(error) << "the fill never ended";
  EXPECT_TRUE(error->isEmpty()) << error->toStdString();
  ASSERT_FALSE(sizes.isEmpty());
  // The planned files; those written once the volume was full end where it was.
  EXPECT_EQ(sizes.front() % FreeSpaceFill::kChunk, 0) << sizes.front();
  EXPECT_GE(sizes.front(), 8'000'000);
}

namespace {

// The volume's free and kept-free bytes as the fill measures them: as root every free block,
// less what the system keeps (what ordinary writers may not use, and the margin).
qint64 keptFreeOn(const QString& mp) {
  struct statvfs sv {};
  if (::statvfs(QFile::encodeName(mp).constData(), &sv) != 0) return -1;
  const qint64 unit = qint64(sv.f_frsize);
  const qint64 free = qint64(sv.f_bfree) * unit, available = qint64(sv.f_bavail) * unit;
  return free - FillPlan::fillableBytes(free, available, qint64(sv.f_blocks) * unit, true);
}

// The result of the newest recorded run whose item reads exactly `item`.
QString recorded(const QString& item) {
  for (const auto& [key, lines] : DoDataBase::returnDoDataBase()->getAllDataWithKey("WipeVolume"))
    for (const HistoryLine& l : lines)
      if (l.items == item) return l.result;
  return {};
}

// A free-space wipe of the volume at mp through the screen, to its result dialog.
WipeResultDialog* wipeFreeSpaceThroughTheScreen(WipeDiskViewController& screen, const LoopVolume& v, const QString& name) {
  screen.setEndDelayForTesting(0);
  screen.setFillUnitForTesting(8'000'000);
  const QString node = v.node();
  screen.scanner()->setScanFunction([node] {
    QList<VolumeObj> list;
    if (const auto info = DiskQueries::getDisjInfo(node))
      if (const auto r = VolumeRecords::fromInfo(*info, VolumeScreen::Wipe)) list << *r;
    return list;
  });
  screen.getallVolumes();
  if (!processUntil([&] { return !screen.isScanning() && screen.allVolumeArr().size() == 1; }, 60000)) return nullptr;
  screen.changeFormatOrFreeSpaceView(2);
  screen.tableShouldSelectRow(0);
  if (screen.selectVolumeObj().volumeName != name) return nullptr;
  screen.wipeButtonAction();
  auto* confirm = qobject_cast<WipeConfirmDialog*>(screen.lastDialog());
  if (!confirm) return nullptr;
  QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
  if (!processUntil([&] { return !screen.isRunning() && qobject_cast<WipeResultDialog*>(screen.lastDialog()); }))
    return nullptr;
  return qobject_cast<WipeResultDialog*>(screen.lastDialog());
}

}  // namespace

// What the fill leaves for the system is said in the end text and the history; a fill that may
// write nothing at all fails with that reason instead of claiming an erasure.
TEST(FillOnSystemVolume, TheScreenSaysWhatWasKeptFreeOrThatNothingWasWritten) {
  ASSERT_TRUE(g_private);
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  for (const bool nearlyFull : {false, true}) {
    SCOPED_TRACE(nearlyFull ? "less free than the margin" : "room to fill");
    LoopVolume v(128LL << 20);
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    const QString name = uniqueLabel(nearlyFull ? "full " : "part ", 16);
    ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-m", "5", "-E", "lazy_itable_init=0,lazy_journal_init=0", "-L", name}))
        << v.error().toStdString();
    const QString mp = v.mountExt4("mnt");
    ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
    if (nearlyFull) {
      // Leaves less than the margin for ordinary writers.
      const qint64 leave = FillPlan::systemMargin(deviceSize(v.node())) / 2;
      ASSERT_TRUE(writeMarkerFile(mp + "/big", "data", freeBytes(mp) - leave));
      ASSERT_LT(freeBytes(mp), FillPlan::systemMargin(deviceSize(v.node())));
    }
    ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), "/srv", nullptr, MS_BIND, nullptr), 0);
    const qint64 kept = keptFreeOn(mp);
    ASSERT_GT(kept, 0);
    const QStringList before = entriesOf(mp);

    WipeDiskViewController screen;
    WipeResultDialog* end = wipeFreeSpaceThroughTheScreen(screen, v, name);
    ASSERT_NE(end, nullptr);
    const QString row = recorded("Erase Free Space:" + name);
    const QString keptText = DiskQueries::byteToSizeWithByte(quint64(kept));
    if (nearlyFull) {
      EXPECT_NE(qobject_cast<WipeFailViewController*>(end), nullptr);
      EXPECT_EQ(end->nodeLabel()->text(), FreeSpaceFill::nothingWrittenText(kept));
      EXPECT_EQ(row, "Failed");
    } else {
      EXPECT_NE(qobject_cast<WipeSuccessViewController*>(end), nullptr);
      EXPECT_EQ(end->titleLabel()->text(), WipeSuccessViewController::partialTitle());
      EXPECT_EQ(end->iconName(), "ic_result_warn");
      EXPECT_EQ(end->nodeLabel()->text(), WipeDiskViewController::partlyErasedEndText(kept));
      EXPECT_EQ(row, WipeDiskViewController::partlyErasedText(kept));
      EXPECT_TRUE(row.contains(keptText)) << row.toStdString();
    }
    EXPECT_EQ(entriesOf(mp), before);
    end->closeDialog();
    EXPECT_EQ(::umount2("/srv", 0), 0);
  }
}

// An ext4 volume that is also mounted at a system place through a second mount: diskutil says it
// refuses it, the disk screens take that answer as the system's mark, and a relabel (which would
// break an fstab LABEL= entry) is refused whatever the file system.
TEST(SystemMountRule, DiskutilMarksAndRefusesToRelabelAVolumeBoundAtASystemPlace) {
  ASSERT_TRUE(g_private);
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString name = uniqueLabel("sysext ", 16);
  ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", name})) << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const auto before = DiskQueries::getDisjInfo(v.node());
  ASSERT_TRUE(before);
  EXPECT_FALSE(before->contains("Refusal"));
  ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), "/srv", nullptr, MS_BIND, nullptr), 0);

  const auto info = DiskQueries::getDisjInfo(v.node());
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->value("Refusal").toString().contains("\"/srv\"")) << info->value("Refusal").toString().toStdString();
  const auto record = VolumeRecords::fromInfo(*info, VolumeScreen::Repair);
  ASSERT_TRUE(record);
  EXPECT_TRUE(VolumeRecords::isSystem(*record));
  const CommandResult r = DiskQueries::runDiskutil({"rename", v.node(), "renamed"});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(info->value("Refusal").toString())) << r.report().toStdString();
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
  EXPECT_EQ(::umount2("/srv", 0), 0);
}
