// Copies between real loop-device volumes: ext4 mounted natively, exFAT through FUSE.
#include "Controller.h"
#include "DiskCopyTestSupport.h"
#include "DoCopyFiles.h"
#include "LoopVolume.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>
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

TEST(VolumeCopy, AFullDestinationStopsTheRunAndLeavesNoHalfFile) {
  Volume from = ext4();
  Volume to = ext4(16LL * 1024 * 1024);
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString small = file(from.mountPoint + "/small.txt", "fits");
  const QString big = file(from.mountPoint + "/big.bin", QByteArray(30 * 1024 * 1024, 'B'));
  const QString later = file(from.mountPoint + "/later.txt", "never tried");
  const QString dest = to.mountPoint + "/Yarrowby(full)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(small), node(big), node(later)}, dest);
  EXPECT_TRUE(r.diskFull);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(tree(dest), QStringList({"small.txt"}));
}
