// Copies between real loop-device volumes: ext4 mounted natively, exFAT through FUSE.
#include "Controller.h"
#include "DiskCopyTestSupport.h"
#include "DoCopyFiles.h"
#include "CommandRunner.h"
#include "LoopVolume.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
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
  EXPECT_EQ(::symlink("Documents/letter.txt", QFile::encodeName(root + "/letter-link").constData()), 0);
  EXPECT_EQ(::symlink("/etc", QFile::encodeName(root + "/etc-link").constData()), 0);
  ::mkfifo(QFile::encodeName(root + "/Documents/pipe").constData(), 0600);
  ::chmod(QFile::encodeName(root + "/Documents").constData(), 0711);
}

// A file of a given length holding data only at the given (offset, bytes) places; every MiB of
// data differs from the others, so a block written at the wrong place shows.
QString sparseFile(const QString& path, qint64 length, const QList<std::pair<qint64, qint64>>& data) {
  file(path, {});
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite) || !f.resize(length)) return {};
  for (const auto& [at, bytes] : data) {
    f.seek(at);
    for (qint64 done = 0; done < bytes; done += 1 << 20) {
      const qint64 mib = (at + done) >> 20;
      f.write(QByteArray(int(std::min<qint64>(bytes - done, 1 << 20)), char('a' + mib % 26)));
    }
  }
  return path;
}

QByteArray xattrOf(const QString& path, const char* name) {
  QByteArray value(4096, '\0');
  const ssize_t len = ::lgetxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
  return len < 0 ? QByteArray() : value.left(len);
}

void setXattr(const QString& path, const char* name, const QByteArray& value) {
  ASSERT_EQ(::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0), 0)
      << name << ": " << std::strerror(errno);
}

// An access list in the kernel's xattr form: the owner rw, user 1234 r, the group r, mask r,
// others nothing.
QByteArray accessList() {
  QByteArray acl;
  auto put = [&](quint16 tag, quint16 perm, quint32 id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2).append(reinterpret_cast<const char*>(&perm), 2);
    acl.append(reinterpret_cast<const char*>(&id), 4);
  };
  const quint32 version = 2;
  acl.append(reinterpret_cast<const char*>(&version), 4);
  put(0x01, 6, 0xFFFFFFFF);
  put(0x02, 4, 1234);
  put(0x04, 4, 0xFFFFFFFF);
  put(0x10, 4, 0xFFFFFFFF);
  put(0x20, 0, 0xFFFFFFFF);
  return acl;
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
  EXPECT_TRUE(r.ok()) << r.failedPaths().join(", ").toStdString();
  // Everything but what fsck keeps for the source's own file system.
  EXPECT_EQ(tree(dest), tree(from.mountPoint).filter(QRegularExpression("^(?!lost\\+found)")));
  EXPECT_FALSE(QFileInfo::exists(dest + "/lost+found"));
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
  EXPECT_TRUE(r.failedPaths().contains(from.mountPoint + "/letter-link"));
  EXPECT_TRUE(r.failedPaths().contains(from.mountPoint + "/Documents/pipe"));
  EXPECT_EQ(read(dest + "/photo.jpg"), read(from.mountPoint + "/photo.jpg"));
  EXPECT_EQ(read(dest + "/Documents/Deep/er/still.bin"), read(from.mountPoint + "/Documents/Deep/er/still.bin"));
  EXPECT_FALSE(QFile::exists(dest + "/letter-link"));
}

// exFAT through FUSE numbers entries afresh: a ticked folder renamed away and a new one made in
// its place (with a file of its own) is not what was chosen, by its times; the ticked folder left
// alone is copied.
TEST(VolumeCopy, AFolderMadeAnewInPlaceOfATickedOneOnExfatIsChangedSinceItWasChosen) {
  Volume from = exfat();
  Volume to = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString chosen = from.mountPoint + "/Chosen", kept = from.mountPoint + "/Kept";
  file(chosen + "/mine.txt", "chosen");
  file(kept + "/k.txt", "kept");
  // Folders made some time ago, as a stick's folders are.
  const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const QString& f : {chosen, kept})
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), past, 0), 0) << std::strerror(errno);
  const FileNodeList ticked = {node(chosen), node(kept)};
  ASSERT_EQ(::rename(QFile::encodeName(chosen).constData(), QFile::encodeName(chosen + ".was").constData()), 0);
  file(chosen + "/new.txt", "not chosen");

  const QString dest = to.mountPoint + "/Backup";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy(ticked, dest);
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.failures.size(), 1);
  EXPECT_EQ(r.failures.front().displayPath(), chosen);
  EXPECT_EQ(r.failures.front().reason, "changed since it was chosen");
  EXPECT_EQ(tree(dest), QStringList({"Kept/", "Kept/k.txt"}));
}

// What stands under a ticked name now may have the ticked item's inode number and kind and still
// be another object: the root of another volume mounted in its place (same number, another
// device), or a folder made where a ticked file was deleted (ext4 gives the freed number again).
// Neither is copied; each is named as changed.
TEST(VolumeCopy, ANameNowHoldingAnotherObjectWithTheSameNumberIsChanged) {
  Volume from = ext4();
  Volume to = ext4();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  LoopVolume first(32LL << 20), second(32LL << 20);
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE(first.format("mkfs.ext4", {"-q", "-F"}) && second.format("mkfs.ext4", {"-q", "-F"}));
  const QString inner = from.mountPoint + "/Inner";
  ASSERT_TRUE(QDir().mkpath(inner));
  const auto mountAt = [&](const LoopVolume& v) {
    return ::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(inner).constData(), "ext4", 0, nullptr) == 0;
  };
  ASSERT_TRUE(mountAt(first)) << std::strerror(errno);
  file(inner + "/chosen.txt", "on the first volume");
  FileNodePtr mounted = node(inner);
  ASSERT_EQ(::umount2(QFile::encodeName(inner).constData(), 0), 0);
  ASSERT_TRUE(mountAt(second)) << std::strerror(errno);
  file(inner + "/other.txt", "on the second volume");
  ASSERT_EQ(lstatOf(inner).st_ino, mounted->inode);

  const QString f = from.mountPoint + "/Sub/F";
  file(f, "a ticked file");
  FileNodePtr ticked = node(f);
  ASSERT_TRUE(QFile::remove(f));
  file(f + "/inside.txt", "a folder now");
  ASSERT_EQ(lstatOf(f).st_ino, ticked->inode) << "the freed number was not given again; the case shows nothing";

  const QString dest = to.mountPoint + "/Backup";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({mounted, ticked}, dest);
  QStringList named;
  for (const CopyFailure& failure : r.failures) {
    EXPECT_EQ(failure.reason, "changed since it was chosen") << failure.displayPath().toStdString();
    named << failure.displayPath();
  }
  EXPECT_EQ(named, QStringList({inner, f}));
  EXPECT_EQ(tree(dest), QStringList());
  EXPECT_EQ(::umount2(QFile::encodeName(inner).constData(), 0), 0);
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
  // Each item is named once with its reason; a folder left behind says what it held.
  ASSERT_EQ(r.failures.size(), 2);
  EXPECT_EQ(r.failures[0].displayPath(), big);
  EXPECT_FALSE(r.failures[0].reason.isEmpty());
  EXPECT_EQ(r.failures[1].displayPath(), from.mountPoint + "/later");
  EXPECT_EQ(r.failures[1].reason, "not copied: the destination drive is full (with the 20 items in it)");
}

// Data is copied by extents: holes stay holes (the copy takes no more blocks than the source), a
// file longer than any buffer or kernel request arrives whole, and extended attributes and access
// lists come along, into another ext4 volume and within the same one.
TEST(VolumeCopy, HolesLargeFilesAndExtendedAttributesAreKeptOnExt4) {
  Volume from = ext4(128LL * 1024 * 1024);
  Volume to = ext4(128LL * 1024 * 1024);
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString src = from.mountPoint + "/Src";
  // Data at the start and in the middle, a hole at the end.
  const QString sparse = sparseFile(src + "/disk.img", 48LL << 20, {{0, 1 << 20}, {20LL << 20, 3 << 20}});
  // Starts with a hole and ends in data.
  const QString tail = sparseFile(src + "/tail.img", 9LL << 20, {{8LL << 20, 1 << 20}});
  const QString big = sparseFile(src + "/big.bin", 37LL << 20, {{0, 37LL << 20}});
  ASSERT_FALSE(sparse.isEmpty() || tail.isEmpty() || big.isEmpty());
  setXattr(big, "user.note", "kept");
  setXattr(big, "system.posix_acl_access", accessList());
  setXattr(src, "user.folder", "also kept");
  ::sync();
  ASSERT_LT(allocated(sparse), 8LL << 20);

  for (const QString& dest : {to.mountPoint + "/Yarrowby(other)", from.mountPoint + "/Yarrowby(same)"}) {
    SCOPED_TRACE(dest.toStdString());
    ASSERT_TRUE(QDir().mkpath(dest));
    const CopyResult r = copy({node(src)}, dest);
    EXPECT_TRUE(r.ok());
    ::sync();
    for (const char* name : {"/disk.img", "/tail.img", "/big.bin"}) {
      SCOPED_TRACE(name);
      const QString copied = dest + "/Src" + name;
      EXPECT_EQ(lstatOf(copied).st_size, lstatOf(src + name).st_size);
      EXPECT_LE(allocated(copied), allocated(src + name));
      EXPECT_TRUE(read(copied) == read(src + name));
    }
    EXPECT_EQ(xattrOf(dest + "/Src/big.bin", "user.note"), "kept");
    EXPECT_EQ(xattrOf(dest + "/Src/big.bin", "system.posix_acl_access"), accessList());
    EXPECT_EQ(xattrOf(dest + "/Src", "user.folder"), "also kept");
    EXPECT_EQ(lstatOf(dest + "/Src/big.bin").st_mode & 0777, lstatOf(big).st_mode & 0777);
  }
}

// Between ext4 and exFAT (through FUSE) the kernel cannot copy: reads and writes take over, the
// holes read back as zeros, and attributes the volume cannot hold are left behind without failing
// the copy.
TEST(VolumeCopy, Ext4ToExfatFallsBackToReadsAndWrites) {
  Volume from = ext4();
  Volume to = exfat();
  ASSERT_FALSE(from.mountPoint.isEmpty()) << from.loop->error().toStdString();
  ASSERT_FALSE(to.mountPoint.isEmpty()) << to.loop->error().toStdString();
  const QString sparse = sparseFile(from.mountPoint + "/disk.img", 12LL << 20, {{4LL << 20, 1 << 20}});
  const QString big = sparseFile(from.mountPoint + "/big.bin", 9LL << 20, {{0, 9LL << 20}});
  setXattr(big, "user.note", "dropped");
  const QString dest = to.mountPoint + "/Yarrowby(copy)";
  ASSERT_TRUE(QDir().mkpath(dest));
  const CopyResult r = copy({node(sparse), node(big)}, dest);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.copied, 2);
  EXPECT_TRUE(read(dest + "/disk.img") == read(sparse));
  EXPECT_TRUE(read(dest + "/big.bin") == read(big));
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
