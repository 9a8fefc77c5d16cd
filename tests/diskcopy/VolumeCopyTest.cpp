// Copies between real loop-device volumes: ext4 mounted natively, exFAT through FUSE.
#include "Controller.h"
#include "DiskCopyTestSupport.h"
#include "DoCopyFiles.h"
#include "CommandRunner.h"
#include "LoopVolume.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace DiskCopyTest;

namespace {

struct Volume {
  std::unique_ptr<LoopVolume> loop;
  QString mountPoint;
};

Volume ext4(qint64 bytes = 64LL * 1024 * 1024) {
  Volume v{std::make_unique<LoopVolume>(bytes), {}};
  if (!v.loop->ok() || !v.loop->format("mkfs.ext4", {"-q", "-F", "-L", "COPYVOL"})) return v;
  v.mountPoint = v.loop->mountExt4("mnt");
  return v;
}

Volume exfat() {
  Volume v{std::make_unique<LoopVolume>(64LL * 1024 * 1024), {}};
  if (!v.loop->ok() || !v.loop->format("mkfs.exfat", {"-L", "EXVOL"})) return v;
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

namespace {

// Bytes as a file shows them at an offset.
QByteArray readAt(const QString& path, qint64 offset, qint64 length) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return {};
  return f.read(length);
}

QByteArray randomBytes(qsizetype n) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator gen(42);
  gen.fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}

}  // namespace

// A 1 GiB sparse file with three megabytes of data fits a 64 MB volume: its holes stay holes, and
// it takes no more blocks than the source.
TEST(VolumeCopy, HolesStayHoles) {
  Volume from = ext4();
  Volume to = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString sparse = from.mountPoint + "/sparse.img";
  const QByteArray chunk = randomBytes(1 << 20);
  const qint64 gib = 1LL << 30;
  {
    QFile f(sparse);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const qint64 at : {qint64(0), gib / 2, gib - (1 << 20)}) {
      ASSERT_TRUE(f.seek(at));
      ASSERT_EQ(f.write(chunk), chunk.size());
    }
  }
  const QString dest = to.mountPoint + "/Yarrowby(sparse)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(sparse)}, dest);
  EXPECT_TRUE(r.ok()) << r.failed << (r.diskFull ? " full" : "");
  const struct stat a = lstatOf(sparse), b = lstatOf(dest + "/sparse.img");
  EXPECT_EQ(b.st_size, gib);
  EXPECT_LE(b.st_blocks, a.st_blocks);
  for (const qint64 at : {qint64(0), gib / 2, gib - (1 << 20)}) EXPECT_EQ(readAt(dest + "/sparse.img", at, 1 << 20), chunk);
  EXPECT_EQ(readAt(dest + "/sparse.img", gib / 4, 4096), QByteArray(4096, '\0'));
}

// Larger than any buffer or copy step, to an exFAT volume (through FUSE, another file system, so
// the kernel's copy gives way to the buffer) and to ext4: every byte arrives.
TEST(VolumeCopy, AFileLargerThanAnyBufferArrivesWholeOnExt4AndExfat) {
  Volume from = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  const QByteArray bytes = randomBytes(21 * 1024 * 1024 + 123);
  const QString big = file(from.mountPoint + "/big.bin", bytes);
  for (const bool onExfat : {false, true}) {
    SCOPED_TRACE(onExfat ? "exFAT" : "ext4");
    Volume to = onExfat ? exfat() : ext4();
    ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
    const QString dest = to.mountPoint + "/Yarrowby(big)";
    ASSERT_TRUE(QDir().mkpath(dest));
    const CopyResult r = copy({node(big)}, dest);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(read(dest + "/big.bin") == bytes);
  }
}

// Extended attributes and an access list are kept on ext4, on files and folders, as cp -a keeps them.
TEST(VolumeCopy, ExtendedAttributesAndAccessListsAreKeptOnExt4) {
  Volume from = ext4();
  Volume to = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString folder = from.mountPoint + "/Tagged";
  const QString doc = file(folder + "/doc.txt", "tagged");
  // A POSIX access list in the kernel's form: user::rw-, user:1234:r--, group::r--, mask::r--, other::---.
  const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 6, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 4, 0, 0xd2, 4, 0, 0,
                               4, 0, 4, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 4, 0, 0xff, 0xff, 0xff, 0xff,
                               0x20, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
  ASSERT_EQ(::setxattr(QFile::encodeName(doc).constData(), "user.origin", "scanner", 7, 0), 0) << std::strerror(errno);
  ASSERT_EQ(::setxattr(QFile::encodeName(doc).constData(), "system.posix_acl_access", acl, sizeof acl, 0), 0)
      << std::strerror(errno);
  ASSERT_EQ(::setxattr(QFile::encodeName(folder).constData(), "user.project", "orvelle", 7, 0), 0);
  const QString dest = to.mountPoint + "/Yarrowby(xattr)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(folder)}, dest);
  ASSERT_TRUE(r.ok());
  const auto attr = [](const QString& path, const char* name) {
    char value[256];
    const ssize_t n = ::lgetxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, n);
  };
  EXPECT_EQ(attr(dest + "/Tagged/doc.txt", "user.origin"), "scanner");
  EXPECT_EQ(attr(dest + "/Tagged", "user.project"), "orvelle");
  EXPECT_EQ(attr(dest + "/Tagged/doc.txt", "system.posix_acl_access"),
            QByteArray(reinterpret_cast<const char*>(acl), sizeof acl));
  EXPECT_EQ(lstatOf(dest + "/Tagged/doc.txt").st_mode & 0777, lstatOf(doc).st_mode & 0777);
}
