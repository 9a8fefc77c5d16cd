// Copies between real loop-device volumes: ext4 mounted natively, exFAT through FUSE.
#include "Controller.h"
#include "DiskCopyTestSupport.h"
#include "DoCopyFiles.h"
#include "CommandRunner.h"
#include "LoopVolume.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DiskCopyTest;

namespace {

struct Volume {
  std::unique_ptr<LoopVolume> loop;
  QString mountPoint;
};

Volume ext4(qint64 bytes = 64LL * 1024 * 1024) {
  Volume v{std::make_unique<LoopVolume>(bytes), {}};
  if (!v.loop->ok() || !v.loop->format("mkfs.ext4", {"-q", "-F", "-L", uniqueLabel("COPYVOL ", 16)})) return v;
  v.mountPoint = v.loop->mountExt4("mnt");
  return v;
}

Volume exfat() {
  Volume v{std::make_unique<LoopVolume>(64LL * 1024 * 1024), {}};
  if (!v.loop->ok() || !v.loop->format("mkfs.exfat", {"-L", uniqueLabel("EXVOL ")})) return v;
  v.mountPoint = v.loop->mountExfat("mnt");
  return v;
}

struct Finished : DoCopyFilesDelegate, ControllerDelegate {
  std::optional<CopyResult> result;
  bool listed = false;
  void copyFilesFinished(const CopyResult& r) override { result = r; }
  void copyFileScanFiles() override { listed = true; }
};

CopyResult copy(const FileNodeList& nodes, const QString& dest) {
  DoCopyFiles engine;
  Finished f;
  engine.setDelegate(&f);
  engine.doCopyFilesWithArr(nodes, dest);
  EXPECT_TRUE(ScreenTest::waitFor([&] { return f.result.has_value(); }));
  return f.result.value_or(CopyResult());
}

void populate(const QString& root) {
  file(root + "/Documents/letter.txt", "Dear reader");
  file(root + "/Documents/Deep/er/still.bin", QByteArray(2 * 1024 * 1024, 'S'));
  file(root + "/photo.jpg", QByteArray(300000, 'P'));
  QDir().mkpath(root + "/Empty");
  ::symlink("Documents/letter.txt", QFile::encodeName(root + "/letter-link").constData());
  ::symlink("/etc", QFile::encodeName(root + "/etc-link").constData());
  ::mkfifo(QFile::encodeName(root + "/Documents/pipe").constData(), 0600);
  ::chmod(QFile::encodeName(root + "/Documents").constData(), 0711);
}

}  // namespace

TEST(VolumeCopy, WholeExt4VolumeToAnotherExt4Volume) {
  Volume from = ext4();
  Volume to = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  populate(from.mountPoint);

  // "Copy All Files": the root entries are listed, then copied whole.
  Controller controller;
  Finished listing;
  controller.setADelegate(&listing);
  FileNodeArray arr = makeFileNodeArray();
  controller.eumeAllRootFileNodeWithRootArr(arr, from.mountPoint, true, true);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return listing.listed; }));
  const QString dest = to.mountPoint + "/Yarrowby(2026-03-14 09:26:53)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy(*arr, dest);
  EXPECT_TRUE(r.ok()) << r.failedPaths.join(", ").toStdString();
  EXPECT_EQ(tree(dest), tree(from.mountPoint));
  EXPECT_EQ(read(dest + "/Documents/Deep/er/still.bin"), read(from.mountPoint + "/Documents/Deep/er/still.bin"));
  EXPECT_TRUE(S_ISLNK(lstatOf(dest + "/etc-link").st_mode));
  EXPECT_TRUE(S_ISFIFO(lstatOf(dest + "/Documents/pipe").st_mode));
  EXPECT_EQ(lstatOf(dest + "/Documents").st_mode & 07777, 0711u);
  // Nothing was written on the volume outside the dated folder.
  EXPECT_EQ(tree(to.mountPoint).filter(QRegularExpression("^(?!Yarrowby|lost\\+found)")), QStringList());
}

TEST(VolumeCopy, ChosenFilesToExfatReportWhatTheVolumeCannotHold) {
  Volume from = ext4();
  Volume to = exfat();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  populate(from.mountPoint);
  const QString dest = to.mountPoint + "/Yarrowby(copy)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(from.mountPoint + "/photo.jpg"), node(from.mountPoint + "/letter-link"),
                             node(from.mountPoint + "/Documents")},
                            dest);
  // exFAT holds no links and no FIFOs: those are failures, the rest is copied.
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.failed, 2);
  EXPECT_TRUE(r.failedPaths.contains(from.mountPoint + "/letter-link"));
  EXPECT_TRUE(r.failedPaths.contains(from.mountPoint + "/Documents/pipe"));
  EXPECT_EQ(read(dest + "/photo.jpg"), read(from.mountPoint + "/photo.jpg"));
  EXPECT_EQ(read(dest + "/Documents/Deep/er/still.bin"), read(from.mountPoint + "/Documents/Deep/er/still.bin"));
  EXPECT_FALSE(QFile::exists(dest + "/letter-link"));
}

// A full destination stops the writing, leaves no half file, and counts everything it left behind:
// the file that did not fit, a folder and the twenty files in it.
TEST(VolumeCopy, AFullDestinationStopsTheRunAndCountsWhatWasNotCopied) {
  Volume from = ext4();
  Volume to = ext4(16LL * 1024 * 1024);
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString small = file(from.mountPoint + "/small.txt", "fits");
  const QString big = file(from.mountPoint + "/big.bin", QByteArray(30 * 1024 * 1024, 'B'));
  for (int i = 0; i < 20; ++i) file(from.mountPoint + QStringLiteral("/later/%1.txt").arg(i), "never tried");
  const QString dest = to.mountPoint + "/Yarrowby(full)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(small), node(big), node(from.mountPoint + "/later")}, dest);
  EXPECT_TRUE(r.diskFull);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.failed, 22);
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(tree(dest), QStringList({"small.txt"}));
}

// A destination drive unmounted while the copy runs ends the run as a lost destination: nothing
// goes into the folder left at its mount point, which belongs to another disk.
TEST(VolumeCopy, ADestinationUnmountedWhileCopyingEndsTheRun) {
  Volume from = ext4();
  Volume to = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  FileNodeList nodes;
  for (int i = 0; i < 5; ++i)
    nodes << node(file(from.mountPoint + QStringLiteral("/f%1.bin").arg(i), QByteArray(3 * 1024 * 1024, char('a' + i))));
  const QString dest = to.mountPoint + "/Yarrowby(gone)";
  ASSERT_TRUE(QDir().mkpath(dest));
  struct stat mst {};
  ASSERT_EQ(::stat(QFile::encodeName(to.mountPoint).constData(), &mst), 0);

  DoCopyFiles engine;
  Finished f;
  engine.setDelegate(&f);
  engine.setDestinationDevice(mst.st_dev, to.mountPoint);
  const QByteArray mp = QFile::encodeName(to.mountPoint);
  std::atomic<bool> detached{false};
  engine.setChunkHookForTesting([&](qint64) {
    if (!detached.exchange(true)) ::umount2(mp.constData(), MNT_DETACH);
  });
  engine.doCopyFilesWithArr(nodes, dest);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return f.result.has_value(); }));
  EXPECT_TRUE(f.result->destinationLost);
  EXPECT_FALSE(f.result->ok());
  EXPECT_LE(f.result->copied, 1);
  EXPECT_TRUE(QDir(to.mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

  // Chosen while mounted, unmounted before the start: refused at once.
  Volume again = ext4();
  ASSERT_FALSE(again.mountPoint.isEmpty()) << again.loop->error().toStdString();
  ASSERT_EQ(::stat(QFile::encodeName(again.mountPoint).constData(), &mst), 0);
  ASSERT_TRUE(again.loop->unmount(again.mountPoint));
  DoCopyFiles second;
  Finished g;
  second.setDelegate(&g);
  second.setDestinationDevice(mst.st_dev, again.mountPoint);
  second.doCopyFilesWithArr({nodes.first()}, again.mountPoint);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return g.result.has_value(); }));
  EXPECT_TRUE(g.result->destinationLost);
  EXPECT_TRUE(QDir(again.mountPoint).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Success waits for the data to reach the drive. A drive whose writes fail only when flushed (an
// ext4 volume on an image that lies on a smaller volume) ends the run as a flush failure.
TEST(VolumeCopy, AFlushThatFailsIsReported) {
  Volume host = ext4(24LL * 1024 * 1024);
  ASSERT_FALSE(host.mountPoint.isEmpty()) << host.loop->error().toStdString();
  struct Inner {
    QString image, node, mountPoint;
    ~Inner() {
      if (!mountPoint.isEmpty()) ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
      if (!node.isEmpty()) CommandRunner::run("/usr/sbin/losetup", {"-d", node}, {}, 60000);
    }
  } inner;
  inner.image = host.mountPoint + "/image";
  {
    QFile img(inner.image);
    ASSERT_TRUE(img.open(QIODevice::WriteOnly));
    ASSERT_TRUE(img.resize(96LL * 1024 * 1024));
  }
  const CommandResult attached = CommandRunner::run("/usr/sbin/losetup", {"--find", "--show", inner.image}, {}, 60000);
  ASSERT_TRUE(attached.ok) << attached.report().toStdString();
  inner.node = QString::fromUtf8(attached.out).trimmed();
  const CommandResult made = CommandRunner::run(
      "/usr/sbin/mkfs.ext4", {"-q", "-F", "-E", "lazy_itable_init=1,lazy_journal_init=1", "-J", "size=1", inner.node}, {},
      120000);
  ASSERT_TRUE(made.ok) << made.report().toStdString();
  inner.mountPoint = host.mountPoint + "/inner";
  ASSERT_TRUE(QDir().mkpath(inner.mountPoint));
  ASSERT_EQ(::mount(QFile::encodeName(inner.node).constData(), QFile::encodeName(inner.mountPoint).constData(), "ext4",
                    0, "errors=continue"),
            0)
      << std::strerror(errno);

  Volume from = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  const QString big = file(from.mountPoint + "/big.bin", QByteArray(40 * 1024 * 1024, 'F'));
  const QString dest = inner.mountPoint + "/Yarrowby(flush)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(big)}, dest);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.flushFailed) << "failed " << r.failed;
  EXPECT_NE(r.flushError, 0);
}
