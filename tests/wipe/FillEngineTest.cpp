// The free-space fill on real loop volumes: file layout, the overwritten free space in the raw
// image, cancel, and the volumes it must refuse.
#include "../common/FolderSwapper.h"
#include "CommandRunner.h"
#include "FreeSpaceFill.h"
#include "MountTable.h"
#include "WipeRun.h"
#include "WipeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct FillResult {
  bool ended = false;
  QString error;
  QStringList texts;
  QList<float> percents;
  QStringList folders;
};

// Runs a fill to its end; onProgress may act on the engine (cancel).
FillResult runFill(FreeSpaceFill& fill, const WipeTarget& t, int passes,
                   std::function<void(FreeSpaceFill&, float)> onProgress = {}) {
  FillResult r;
  QObject::connect(&fill, &FreeSpaceFill::progress, [&](float p, const QString& text) {
    r.percents << p;
    r.texts << text;
    if (onProgress) onProgress(fill, p);
  });
  QObject::connect(&fill, &FreeSpaceFill::folderMade, [&](const QString& f) { r.folders << f; });
  QObject::connect(&fill, &FreeSpaceFill::finished, [&](const QString& e) {
    r.ended = true;
    r.error = e;
  });
  fill.start(t, passes);
  processUntil([&] { return r.ended; });
  return r;
}

// A label no other process uses, short enough for exFAT.
QString unique(const QString& prefix) { return uniqueLabel(prefix); }

#define REQUIRE_MOUNTED(mp, v) ASSERT_FALSE((mp).isEmpty()) << (v).error().toStdString()

// What one fill file must hold, byte for byte.
struct Layout {
  qint64 size;
  bool whole;  // else a remainder
};

// Checks a fill file's bytes: a whole file is zero but for its marker byte at 4000; a remainder
// is zero blocks of 4000 and then a tail of "0" characters. Either ends with zeros up to the end
// of its last allocation unit.
::testing::AssertionResult holds(const QString& path, const Layout& want, qint64 allocUnit) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return ::testing::AssertionFailure() << "cannot read " << path.toStdString();
  const QByteArray data = f.readAll();
  const qint64 size = (want.size + allocUnit - 1) / allocUnit * allocUnit;
  if (data.size() != size)
    return ::testing::AssertionFailure() << path.toStdString() << " has " << data.size() << " bytes, not " << size;
  const qint64 zeroEnd = want.whole ? want.size : want.size / 4000 * 4000;
  for (qint64 i = 0; i < data.size(); ++i) {
    if (want.whole && i == 4000) continue;
    const char expected = i < zeroEnd || i >= want.size ? '\0' : '0';
    if (data[i] != expected)
      return ::testing::AssertionFailure() << path.toStdString() << " byte " << i << " is " << int(data[i]);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FillEngine, FilesAreLaidOutByteForByteAndRemoved) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("L"));
  REQUIRE_MOUNTED(mp, v);
  const WipeTarget t = targetOf(v, mp);
  ASSERT_FALSE(t.isEmpty());
  const QStringList before = entriesOf(mp);
  struct statvfs sv {};
  ASSERT_EQ(::statvfs(QFile::encodeName(mp).constData(), &sv), 0);
  const qint64 allocUnit = qint64(sv.f_frsize);
  ASSERT_GT(allocUnit, 1);

  struct Case {
    qint64 free;
    QMap<QString, Layout> files;
    QStringList texts;
  };
  const qint64 unit = 4'000'000;
  const Layout whole{unit + 8008, true};
  const Case cases[] = {
      {10'000'123,
       {{".corvanel_0", whole}, {".corvanel_1", whole}, {".corvanel_2", {2'000'123, false}}},
       {"Erased 33.33% in 1 of 1 pass", "Erased 66.67% in 1 of 1 pass", "Erased 100% in 1 of 1 pass"}},
      {8'000'000,
       {{".corvanel_0", whole}, {".corvanel_1", whole}},
       {"Erased 50.00% in 1 of 1 pass", "Erased 99.00% in 1 of 1 pass", "Erased 100% in 1 of 1 pass"}},
      {4'001'234, {{".corvanel_0", whole}, {".corvanel_1", {1234, false}}},
       {"Erased 50.00% in 1 of 1 pass", "Erased 100% in 1 of 1 pass"}},
      {2'345, {{".corvanel_0", {2'345, false}}}, {"Erased 100% in 1 of 1 pass"}},
      {0, {}, {"Erased 100% in 1 of 1 pass"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    FreeSpaceFill fill;
    fill.setFillUnit(unit);
    fill.setFreeBytesForTesting(c.free);
    QStringList seen;
    fill.setBeforeRemovalForTesting([&](const QString& folder) {
      seen = entriesOf(folder);
      for (auto it = c.files.begin(); it != c.files.end(); ++it) EXPECT_TRUE(holds(folder + "/" + it.key(), it.value(), allocUnit));
    });
    const FillResult r = runFill(fill, t, 1);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(seen, QStringList(c.files.keys()));
    EXPECT_EQ(r.texts, c.texts);
    EXPECT_EQ(r.folders, QStringList{mp + "/.Corvanel"});
    EXPECT_EQ(entriesOf(mp), before);
  }
}

class FillOnVolume : public ::testing::TestWithParam<Fs> {};

TEST_P(FillOnVolume, DeletedDataIsGoneFromTheRawImage) {
  LoopVolume v(48LL << 20);
  const QString mp = formatAndMount(v, GetParam(), unique("M"));
  REQUIRE_MOUNTED(mp, v);
  const std::string marker = "ORVELLE-DELETED-" + std::to_string(::getpid()) + "-SECRET|";
  ASSERT_TRUE(writeMarkerFile(mp + "/secret.bin", marker, 12LL << 20));
  ASSERT_TRUE(QFile::remove(mp + "/secret.bin"));
  ::sync();
  ASSERT_TRUE(fileContains((v.dir() + "/image").toStdString(), marker)) << "the deleted data should still be on the device";
  const QStringList before = entriesOf(mp);

  FreeSpaceFill fill;
  const FillResult r = runFill(fill, targetOf(v, mp), 2);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_EQ(r.texts.filter("Erased 100%"), (QStringList{"Erased 100% in 1 of 2 passes", "Erased 100% in 2 of 2 passes"}));
  EXPECT_GT(fill.bytesWritten(), 2 * (30LL << 20));
  EXPECT_EQ(entriesOf(mp), before);
  ASSERT_TRUE(v.unmount(mp));
  EXPECT_FALSE(fileContains((v.dir() + "/image").toStdString(), marker));
}

INSTANTIATE_TEST_SUITE_P(Fs, FillOnVolume, ::testing::Values(Fs::Ext4, Fs::ExFAT),
                         [](const auto& p) { return std::string(fsName(p.param)); });

TEST(FillEngine, CancelInTheFirstOfThreePassesRemovesTheFolder) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("C"));
  REQUIRE_MOUNTED(mp, v);
  FreeSpaceFill fill;
  fill.setFillUnit(1'000'000);
  const FillResult r = runFill(fill, targetOf(v, mp), 3, [](FreeSpaceFill& f, float) { f.cancel(); });
  EXPECT_EQ(r.error, FreeSpaceFill::cancelledText());
  // Cancelled at the first progress step, in pass 1: no pass ended and none followed. The fill
  // writes on while the step waits for this thread (on a busy machine, a file or more), so the
  // steps and bytes are counted, not fixed: one file begun per step, each stopped where it was.
  ASSERT_FALSE(r.texts.isEmpty());
  for (const QString& text : r.texts) {
    EXPECT_TRUE(text.endsWith(" in 1 of 3 passes")) << text.toStdString();
    EXPECT_FALSE(text.startsWith("Erased 100%")) << text.toStdString();
  }
  EXPECT_LE(fill.bytesWritten(), qint64(r.texts.size()) * (1'000'000 + 8008) + FreeSpaceFill::kChunk);
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
}

TEST(FillEngine, ALeftoverFolderIsMadeFresh) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("S"));
  REQUIRE_MOUNTED(mp, v);
  ASSERT_TRUE(QDir().mkpath(mp + "/.Corvanel/sub"));
  ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_0", "old", 1000));
  FreeSpaceFill fill;
  fill.setFreeBytesForTesting(100'000);
  bool wasFreshFolder = false;  // holding one fill file of 100,000 bytes in whole 1 KiB blocks
  fill.setBeforeRemovalForTesting([&](const QString& folder) {
    wasFreshFolder = QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink() &&
                     entriesOf(folder) == QStringList{".corvanel_0"} && QFileInfo(folder + "/.corvanel_0").size() == 100'352;
  });
  const FillResult r = runFill(fill, targetOf(v, mp), 1);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_TRUE(wasFreshFolder);
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
}

// A fill killed mid-run leaves its folder holding nearly all the free space. The next fill clears it
// before it measures, so it fills the whole free space; the sweep at start clears it too, but never
// a folder that is someone else's or that a running fill holds.
TEST(FillEngine, LeftoverFillFoldersAreClearedBeforeMeasuringAndAtStart) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("L"));
  REQUIRE_MOUNTED(mp, v);
  struct statvfs sv {};
  ASSERT_EQ(::statvfs(QFile::encodeName(mp).constData(), &sv), 0);
  const qint64 freeAtStart = qint64(sv.f_bfree) * qint64(sv.f_frsize);
  ASSERT_TRUE(QDir().mkpath(mp + "/.Corvanel"));
  ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_0", "old", freeAtStart * 8 / 10));
  {
    FreeSpaceFill fill;
    fill.setFillUnit(4'000'000);
    const FillResult r = runFill(fill, targetOf(v, mp), 1);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_GT(fill.bytesWritten(), freeAtStart * 9 / 10);
  }
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));

  const QByteArray folder = QFile::encodeName(mp + "/.Corvanel");
  const auto leftover = [&] {
    EXPECT_TRUE(QDir().mkpath(mp + "/.Corvanel"));
    EXPECT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_0", "old", 100'000));
  };
  // Only this test's own volume: the sweep is never pointed at anything else on the machine.
  QList<MountEntry> mounts = MountTable::current();
  mounts.removeIf([&](const MountEntry& e) { return e.mountPoint != mp; });
  ASSERT_EQ(mounts.size(), 1);
  // Someone else's folder of that name stays, and a fill refuses to run over it.
  leftover();
  ASSERT_EQ(::chown(folder.constData(), 1000, 1000), 0);
  FreeSpaceFill::clearLeftovers(mounts);
  EXPECT_TRUE(QFileInfo::exists(mp + "/.Corvanel/.corvanel_0"));
  {
    FreeSpaceFill fill;
    fill.setFreeBytesForTesting(100'000);
    EXPECT_EQ(runFill(fill, targetOf(v, mp), 1).error, FreeSpaceFill::fillFolderText());
  }
  ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
  // A folder a running fill holds stays.
  const int held = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  FreeSpaceFill::clearLeftovers(mounts);
  EXPECT_TRUE(QFileInfo::exists(mp + "/.Corvanel/.corvanel_0"));
  ::close(held);
  // Once nothing holds it, it is ours and goes.
  FreeSpaceFill::clearLeftovers(mounts);
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
}

// An exFAT stick mounted for a user, as desktops mount them: every entry shows that user as its
// owner, so ownership cannot tell the fill's folder from the user's. The leftover of a killed fill
// (fill files only) is cleared; a folder of that name holding anything else is left alone.
TEST(FillEngine, OnAVolumeMountedForAUserTheLeftoverOfAKilledFillIsCleared) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.exfat", {"-L", unique("U")})) << v.error().toStdString();
  const QString mp = v.dir() + "/mnt";
  ASSERT_TRUE(QDir().mkpath(mp));
  const CommandResult mounted =
      CommandRunner::run("/usr/sbin/mount.exfat-fuse", {"-o", "uid=1000,gid=1000", v.node(), mp}, {}, 60000);
  ASSERT_TRUE(mounted.ok) << mounted.report().toStdString();
  QList<MountEntry> mounts = MountTable::current();
  mounts.removeIf([&](const MountEntry& e) { return e.mountPoint != mp; });
  ASSERT_EQ(mounts.size(), 1);

  const qint64 freeAtStart = freeBytes(mp);
  ASSERT_TRUE(QDir().mkpath(mp + "/.Corvanel"));
  ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_0", "old", 24'000'000));
  ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_1", "old", 8'000'000));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(mp + "/.Corvanel").constData(), &st), 0);
  ASSERT_EQ(st.st_uid, 1000u);  // what the mount says, whoever made it
  ASSERT_LT(freeBytes(mp), freeAtStart - 30'000'000);

  // With something of the user's in it, the folder is not the fill's: it stays, whole.
  ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/notes.txt", "mine", 100));
  FreeSpaceFill::clearLeftovers(mounts);
  EXPECT_EQ(entriesOf(mp + "/.Corvanel"), (QStringList{".corvanel_0", ".corvanel_1", "notes.txt"}));
  {
    FreeSpaceFill fill;
    fill.setFreeBytesForTesting(100'000);
    EXPECT_EQ(runFill(fill, targetOf(v, mp), 1).error, FreeSpaceFill::fillFolderText());
  }
  ASSERT_TRUE(QFile::remove(mp + "/.Corvanel/notes.txt"));

  // Fill files only: the space comes back.
  EXPECT_EQ(FreeSpaceFill::clearLeftovers(mounts), 1);
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
  EXPECT_GE(freeBytes(mp), freeAtStart - 1'000'000);
}

// A link, a file or a mounted file system in the fill folder's place is left alone, and the run
// fails saying so: nothing is written through it and nothing in it is deleted.
TEST(FillEngine, AFillFolderThatIsNotAPlainFolderIsLeftAlone) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("M"));
  REQUIRE_MOUNTED(mp, v);
  const QString outside = v.dir() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_TRUE(writeMarkerFile(outside + "/kept", "kept", 1000));
  const QByteArray fillFolder = QFile::encodeName(mp + "/.Corvanel");
  enum class Kind { Link, File, Mount, MountInside };
  for (Kind kind : {Kind::Link, Kind::File, Kind::Mount, Kind::MountInside}) {
    SCOPED_TRACE(int(kind));
    QString survivor;
    switch (kind) {
      case Kind::Link: ASSERT_TRUE(QFile::link(outside, mp + "/.Corvanel")); survivor = outside + "/kept"; break;
      case Kind::File: ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel", "file", 1000)); survivor = mp + "/.Corvanel"; break;
      case Kind::Mount:
        ASSERT_TRUE(QDir().mkpath(mp + "/.Corvanel"));
        ASSERT_EQ(::mount("tmpfs", fillFolder.constData(), "tmpfs", 0, "size=1m"), 0);
        ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_0", "mounted", 1000));
        survivor = mp + "/.Corvanel/.corvanel_0";
        break;
      case Kind::MountInside:
        ASSERT_TRUE(QDir().mkpath(mp + "/.Corvanel/inner"));
        ASSERT_EQ(::mount("tmpfs", (fillFolder + "/inner").constData(), "tmpfs", 0, "size=1m"), 0);
        ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/inner/data", "mounted", 1000));
        survivor = mp + "/.Corvanel/inner/data";
        break;
    }
    {
      FreeSpaceFill fill;
      fill.setFreeBytesForTesting(100'000);
      const FillResult r = runFill(fill, targetOf(v, mp), 1);
      EXPECT_EQ(r.error, FreeSpaceFill::fillFolderText());
      EXPECT_TRUE(r.folders.isEmpty());
    }
    EXPECT_TRUE(QFileInfo::exists(survivor));
    EXPECT_EQ(entriesOf(outside), QStringList{"kept"});
    if (kind == Kind::Mount) ::umount2(fillFolder.constData(), MNT_DETACH);
    if (kind == Kind::MountInside) ::umount2((fillFolder + "/inner").constData(), MNT_DETACH);
    QFile::remove(mp + "/.Corvanel");
    QDir(mp + "/.Corvanel").removeRecursively();
  }
}

// While the passes run, a second thread swaps the fill folder for a link to a folder outside the
// volume over and over: nothing is ever written there or deleted from it.
TEST(FillEngine, AFillFolderSwappedForALinkNeverRedirectsTheFill) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("W"));
  REQUIRE_MOUNTED(mp, v);
  const QString outside = v.dir() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_TRUE(writeMarkerFile(outside + "/.corvanel_0", "kept", 1000));
  FolderSwapper swapper(QFile::encodeName(mp + "/.Corvanel").toStdString(), QFile::encodeName(outside).toStdString());
  // Whether a run fails or gets through depends on where a swap falls; what matters is that the
  // swaps met the runs and nothing outside was touched.
  for (int run = 0; run < 200 && swapper.swaps() < 300; ++run) {
    FreeSpaceFill fill;
    fill.setFreeBytesForTesting(60'000);
    const FillResult r = runFill(fill, targetOf(v, mp), 2);
    EXPECT_TRUE(r.ended);
    if (!r.ended) break;
  }
  swapper.stop();
  EXPECT_EQ(entriesOf(outside), QStringList{".corvanel_0"});
  QFile kept(outside + "/.corvanel_0");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.size(), 1000);
  EXPECT_TRUE(kept.readAll().contains("kept"));
  EXPECT_GT(swapper.swaps(), 0);
}

TEST(FillEngine, ReadOnlyOrUnmountedVolumeFailsWithNothingWrittenElsewhere) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("R"));
  REQUIRE_MOUNTED(mp, v);
  const WipeTarget t = targetOf(v, mp);
  const QString tmpFolder = QDir::tempPath() + "/.Corvanel";
  const bool tmpHadOne = QFileInfo::exists(tmpFolder);

  ASSERT_EQ(::mount(nullptr, QFile::encodeName(mp).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  const QStringList before = entriesOf(mp);
  {
    FreeSpaceFill fill;
    const FillResult r = runFill(fill, t, 1);
    EXPECT_EQ(r.error, FreeSpaceFill::readOnlyText());
    EXPECT_TRUE(r.folders.isEmpty());
    EXPECT_EQ(entriesOf(mp), before);
  }

  // Unmounted after the target was fixed: the folder that was the mount point is left alone.
  ASSERT_TRUE(v.unmount(mp));
  for (WipeRun::Mode mode : {WipeRun::Mode::FreeSpace, WipeRun::Mode::HardDrive}) {
    WipeRun run(mode, t, 1);
    QString error;
    bool ended = false;
    QObject::connect(&run, &WipeRun::finished, [&](const QString& e) {
      ended = true;
      error = e;
    });
    run.start();
    ASSERT_TRUE(processUntil([&] { return ended; }));
    EXPECT_EQ(error, FreeSpaceFill::volumeGoneText());
    EXPECT_TRUE(entriesOf(mp).isEmpty());
  }
  EXPECT_EQ(QFileInfo::exists(tmpFolder), tmpHadOne);
}

// A file outside the plan deleted once the pass has planned (at its first progress step) frees
// space the fill never writes: it is counted as not reached, all of it, and not as kept free for
// the system, which this volume is not.
TEST(FillEngine, SpaceFreedAfterThePlanIsCountedAsNotReached) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("U"));
  REQUIRE_MOUNTED(mp, v);
  const qint64 outside = 16LL << 20;
  ASSERT_TRUE(writeMarkerFile(mp + "/outside.bin", "outside", outside));
  FreeSpaceFill fill;
  const qint64 unit = 4'000'000;
  fill.setFillUnit(unit);
  int steps = 0;
  fill.setAtProgressForTesting([&](float) {
    if (steps++ == 0) {
      EXPECT_EQ(::unlink(QFile::encodeName(mp + "/outside.bin").constData()), 0);
    }
  });
  const FillResult r = runFill(fill, targetOf(v, mp), 1);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  EXPECT_GT(steps, 1);
  // What the plan's files add beyond the free bytes they were planned for (a head and a block per
  // whole file, each file rounded up to whole blocks) and the fill folder's block come out of it.
  const qint64 plannedOver = qint64(steps + 1) * (FillPlan::kWholeExtra + 2 * 1024) + 4 * 1024;
  EXPECT_LE(fill.unreachedBytes(), outside);
  EXPECT_GE(fill.unreachedBytes(), outside - plannedOver);
  EXPECT_EQ(fill.keptFreeBytes(), 0);
}

// Another empty folder put in the fill folder's place before the fill removes its own: the fill
// empties its own folder through the descriptor it holds and leaves that one where it is.
TEST(FillEngine, AFolderSwappedInBeforeTheRemovalIsLeftAlone) {
  LoopVolume v;
  const QString mp = formatAndMount(v, Fs::Ext4, unique("F"));
  REQUIRE_MOUNTED(mp, v);
  const QByteArray fillFolder = QFile::encodeName(mp + "/.Corvanel");
  FreeSpaceFill fill;
  fill.setFreeBytesForTesting(100'000);
  struct stat swapped {};
  fill.setBeforeRemovalForTesting([&](const QString&) {
    ASSERT_EQ(::rename(fillFolder.constData(), QFile::encodeName(mp + "/moved").constData()), 0);
    ASSERT_EQ(::mkdir(fillFolder.constData(), 0755), 0);
    ASSERT_EQ(::chown(fillFolder.constData(), 1000, 1000), 0);
    ASSERT_EQ(::stat(fillFolder.constData(), &swapped), 0);
  });
  const FillResult r = runFill(fill, targetOf(v, mp), 1);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  struct stat now {};
  ASSERT_EQ(::stat(fillFolder.constData(), &now), 0) << "the folder put in its place was removed";
  EXPECT_EQ(now.st_ino, swapped.st_ino);
  EXPECT_EQ(now.st_uid, 1000u);
  // The fill's own folder, wherever it went, holds none of its files any more.
  EXPECT_TRUE(entriesOf(mp + "/moved").isEmpty());
}

// A Btrfs file's device number is its subvolume's, not the one the mount table gives: the
// leftover of a killed fill on a Btrfs volume is still found at start and cleared.
TEST(FillEngine, ALeftoverOnABtrfsVolumeIsClearedAtStart) {
  LoopVolume v(384LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.btrfs", {"-q", "-f"})) << v.error().toStdString();
  const QString mp = v.dir() + "/mnt";
  ASSERT_TRUE(QDir().mkpath(mp));
  ASSERT_EQ(::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(mp).constData(), "btrfs", 0, nullptr), 0);
  ASSERT_TRUE(QDir().mkpath(mp + "/.Corvanel"));
  ASSERT_TRUE(writeMarkerFile(mp + "/.Corvanel/.corvanel_0", "old", 100'000));
  QList<MountEntry> mounts = MountTable::current();
  mounts.removeIf([&](const MountEntry& e) { return e.mountPoint != mp; });
  ASSERT_EQ(mounts.size(), 1);
  EXPECT_EQ(FreeSpaceFill::clearLeftovers(mounts), 1);
  EXPECT_FALSE(QFileInfo::exists(mp + "/.Corvanel"));
}

// Systems mount Btrfs subvolumes by themselves (their root, their home): such a mount is the
// volume's, and its free space (the whole volume's) is filled; a folder of it bound elsewhere is not.
TEST(FillEngine, ABtrfsSubvolumeMountedByItselfIsFilled) {
  LoopVolume v(384LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.btrfs", {"-q", "-f"})) << v.error().toStdString();
  const QString top = v.dir() + "/top", mp = v.dir() + "/mnt", bound = v.dir() + "/bound";
  for (const QString& d : {top, mp, bound}) ASSERT_TRUE(QDir().mkpath(d));
  const QByteArray node = QFile::encodeName(v.node());
  ASSERT_EQ(::mount(node.constData(), QFile::encodeName(top).constData(), "btrfs", 0, nullptr), 0);
  const CommandResult made = CommandRunner::run("/usr/bin/btrfs", {"subvolume", "create", top + "/@data"}, {}, 60000);
  ASSERT_TRUE(made.ok) << made.report().toStdString();
  ASSERT_TRUE(QDir().mkpath(top + "/plain"));
  ASSERT_TRUE(v.unmount(top));
  ASSERT_EQ(::mount(node.constData(), QFile::encodeName(mp).constData(), "btrfs", 0, "subvol=@data"), 0);
  ASSERT_EQ(::mount(node.constData(), QFile::encodeName(top).constData(), "btrfs", 0, nullptr), 0);
  ASSERT_EQ(::mount(QFile::encodeName(top + "/plain").constData(), QFile::encodeName(bound).constData(), nullptr,
                    MS_BIND, nullptr),
            0);
  struct Case {
    QString mountPoint;
    bool filled;
  };
  for (const Case& c : {Case{mp, true}, Case{bound, false}}) {
    SCOPED_TRACE(c.mountPoint.toStdString());
    FreeSpaceFill fill;
    fill.setFillUnit(32'000'000);
    WipeTarget target = targetOf(v, c.mountPoint);
    target.mountPoint = c.mountPoint;
    const FillResult r = runFill(fill, target, 1);
    if (c.filled) {
      EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
      EXPECT_GT(fill.bytesWritten(), 200LL << 20);
    } else {
      EXPECT_EQ(r.error, FreeSpaceFill::volumeGoneText());
      EXPECT_EQ(fill.bytesWritten(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(c.mountPoint + "/.Corvanel"));
  }
}
