// The free-space fill on a volume the system runs from. The test process takes a mount namespace
// of its own and mounts its loop volume at /srv there as well: to the fill the volume then holds
// a system folder, while nothing outside this process sees that mount (it goes with the process).
#include "FillPlan.h"
#include "FreeSpaceFill.h"
#include "WipeTestSupport.h"
#include "../common/TestScratch.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

// Before main: a mount namespace is taken only while the process has one thread, and the
// leftovers of earlier runs are swept in the shared one first.
bool privateMounts() {
  static const bool done = [] {
    TestScratch::root();
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    TestScratch::detachForeignMounts();
    return true;
  }();
  return done;
}

const bool g_private = privateMounts();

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
  bool ended = false;
  QString error;
  QObject::connect(&fill, &FreeSpaceFill::finished, [&](const QString& e) {
    ended = true;
    error = e;
  });
  fill.start(targetOf(v, mp), 1);
  ASSERT_TRUE(processUntil([&] { return ended; }));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  // What was planned, and the few bytes each whole file adds.
  const qint64 files = wanted / fillUnit + 1;
  EXPECT_GE(fill.bytesWritten(), wanted - 1'000'000);
  EXPECT_LE(fill.bytesWritten(), wanted + files * FillPlan::kWholeExtra + 1'000'000);
  EXPECT_EQ(::umount2("/srv", 0), 0);
}
