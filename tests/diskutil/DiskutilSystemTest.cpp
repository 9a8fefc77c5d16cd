// diskutil on a volume that holds a system folder. The test process takes a mount namespace of its
// own and mounts its loop volumes at /srv and /opt there: to diskutil, its child, the volumes then
// hold system folders, while nothing outside this process sees those mounts (they go with it).
#include "CommandRunner.h"
#include "DiskutilRun.h"
#include "LoopVolume.h"
#include "../common/TestScratch.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace {

const bool g_private = TestScratch::privateMounts();

// The source and file-system type of what is mounted at point in this namespace, or empty.
QString mountedAt(const QString& point) {
  QFile f("/proc/self/mountinfo");
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() > 4 && dash > 0 && dash + 2 < fields.size() && fields[4] == QFile::encodeName(point))
      return QString::fromLocal8Bit(fields[dash + 2] + " " + fields[dash + 1]);
  }
  return {};
}

}  // namespace

// An exFAT rename unmounts the volume and mounts it again. A volume that holds a system folder,
// mounted there through FUSE (this kernel has no exFAT driver) or bound there from where FUSE
// mounted it, is refused before anything happens: label and mounts stay.
TEST(DiskutilRenameOnSystemVolume, IsRefusedWithTheMountsKept) {
  ASSERT_TRUE(g_private);
  struct Case {
    const char* what;
    const char* systemPlace;
    bool bound;
  } cases[] = {{"mounted at /srv", "/srv", false}, {"bound at /opt", "/opt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopVolume v;
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    const QString label = uniqueLabel("SYSTEM");
    ASSERT_TRUE(v.format("mkfs.exfat", {"-L", label})) << v.error().toStdString();
    const QByteArray place = c.systemPlace;
    // The system place is given back on every path; its mount lives only in this namespace.
    struct Unmount {
      QByteArray place;
      ~Unmount() { ::umount2(place.constData(), MNT_DETACH); }
    } unmount{place};
    QString own;
    if (c.bound) {
      own = v.mountExfat("mnt");
      ASSERT_FALSE(own.isEmpty()) << v.error().toStdString();
      ASSERT_EQ(::mount(QFile::encodeName(own).constData(), place.constData(), nullptr, MS_BIND, nullptr), 0);
    } else {
      const CommandResult fuse =
          CommandRunner::run("/usr/sbin/mount.exfat-fuse", {v.node(), QString::fromLocal8Bit(place)}, {}, 60000);
      ASSERT_TRUE(fuse.ok) << fuse.report().toStdString();
    }
    const QString before = mountedAt(QString::fromLocal8Bit(place));
    ASSERT_TRUE(before.startsWith(v.node() + " fuse")) << before.toStdString();

    const ToolRun r = diskutil({"rename", v.node(), uniqueLabel("RENAMED")}, v);
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("holds \"" + QString::fromLocal8Bit(place) + "\"")) << r.err.toStdString();
    EXPECT_EQ(blkidValue(v.node(), "LABEL"), label);
    EXPECT_EQ(mountedAt(QString::fromLocal8Bit(place)), before);
    if (c.bound) {
      EXPECT_EQ(mountedAt(own), before);
    }
  }
}
