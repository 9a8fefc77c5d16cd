// A volume mounted at two places, each with options of its own, goes through reformat, erase,
// rename and eject: whether the verb succeeds, its tool fails (a read-only device) or an unmount
// fails (one place busy), every place holds the volume afterwards with the options it had (none
// after an eject that succeeded). Our diskutil runs
// as a real child process on real loop devices.
#include "CommandRunner.h"
#include "DiskutilRun.h"
#include "LoopVolume.h"
#include "MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// One place as the mount table shows it.
struct PlaceState {
  QString mountPoint;
  QStringList options;  // the mount's own
  bool fileSystemReadOnly = false;
  bool operator==(const PlaceState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PlaceState& p) {
  return os << p.mountPoint.toStdString() << " [" << p.options.join(',').toStdString() << "]"
            << (p.fileSystemReadOnly ? " file system ro" : "");
}

QList<PlaceState> places(const LoopVolume& v) {
  QList<PlaceState> out;
  for (const MountEntry& m : MountTable::current())
    if (m.root == "/" && (m.dev == v.dev() || MountTable::blockDeviceOf(m) == v.dev()))
      out.append({m.mountPoint, m.options.split(','), m.superOptions.split(',').contains("ro")});
  return out;
}

// What a new file system keeps of a place: read-only, noexec, nosuid and nodev.
QList<PlaceState> kept(QList<PlaceState> ps) {
  for (PlaceState& p : ps) {
    QStringList k;
    for (const char* o : {"ro", "nosuid", "nodev", "noexec"})
      if (p.options.contains(o)) k << o;
    p.options = k;
  }
  return ps;
}

unsigned long flagsOf(const QString& options) {
  unsigned long f = 0;
  const QStringList o = options.split(',', Qt::SkipEmptyParts);
  if (o.contains("ro")) f |= MS_RDONLY;
  if (o.contains("nosuid")) f |= MS_NOSUID;
  if (o.contains("nodev")) f |= MS_NODEV;
  if (o.contains("noexec")) f |= MS_NOEXEC;
  return f;
}

enum class Fs { Ext4, ExFAT };
enum class Trouble { None, ReadOnlyDevice, BusyPlace };

struct Case {
  const char* what;
  Fs fs;
  Trouble trouble;
  const char* first;   // the options of the first place, <dir>/mnt
  const char* second;  // those of a bind of it at <dir>/second
};

// The volume formatted, made read-only if the case says so, mounted at mnt and bound at second,
// each place then given its options. The file system is read-only when the device is, or when
// both places are.
void prepare(LoopVolume& v, const Case& c, const QString& label) {
  if (c.fs == Fs::Ext4)
    ASSERT_TRUE(v.format("mkfs.ext4", {"-q", "-L", label})) << v.error().toStdString();
  else
    ASSERT_TRUE(v.format("mkfs.exfat", {"-L", label})) << v.error().toStdString();
  if (c.trouble == Trouble::ReadOnlyDevice) {
    ASSERT_TRUE(v.reattachReadOnly()) << v.error().toStdString();
  }
  const bool readOnly = c.trouble == Trouble::ReadOnlyDevice || (flagsOf(c.first) & flagsOf(c.second) & MS_RDONLY);
  const QString first = v.dir() + "/mnt", second = v.dir() + "/second";
  ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
  if (c.fs == Fs::Ext4) {
    ASSERT_EQ(::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(first).constData(), "ext4",
                      readOnly ? MS_RDONLY : 0, nullptr), 0);
  } else {
    const CommandResult r = CommandRunner::run("/usr/sbin/mount.exfat-fuse",
                                               {"-o", readOnly ? "ro" : "rw", v.node(), first}, {}, 60000);
    ASSERT_TRUE(r.ok) << r.report().toStdString();
  }
  if (c.trouble == Trouble::BusyPlace) {
    QFile f(first + "/open");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::mount(QFile::encodeName(first).constData(), QFile::encodeName(second).constData(), nullptr, MS_BIND,
                    nullptr), 0);
  for (const auto& [path, options] : {std::pair{first, c.first}, std::pair{second, c.second}})
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(path).constData(), nullptr, MS_REMOUNT | MS_BIND | flagsOf(options),
                      nullptr), 0)
        << path.toStdString();
  ASSERT_EQ(v.mountPoints(), (QStringList{first, second}));
}

class MountBack : public ::testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

}  // namespace

TEST_P(MountBack, EveryPlaceHoldsTheVolumeWithItsOptionsAfterEachVerb) {
  const Case& c = GetParam();
  for (const char* verb : {"reformat", "eraseVolume", "rename", "eject"}) {
    SCOPED_TRACE(verb);
    LoopVolume v;
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    const QString label = c.fs == Fs::Ext4 ? uniqueLabel("MB", 16) : uniqueLabel("MB");
    prepare(v, c, label);
    if (::testing::Test::HasFatalFailure()) return;
    const QList<PlaceState> before = places(v);
    const QString type = blkidValue(v.node(), "TYPE"), uuid = blkidValue(v.node(), "UUID");
    // Held open on every path until the verb has run.
    int busy = -1;
    if (c.trouble == Trouble::BusyPlace)
      busy = ::open(QFile::encodeName(v.dir() + "/mnt/open").constData(), O_RDONLY | O_CLOEXEC);
    struct Close {
      int& fd;
      ~Close() {
        if (fd >= 0) ::close(fd);
      }
    } closeBusy{busy};
    ASSERT_TRUE(c.trouble != Trouble::BusyPlace || busy >= 0);

    const QString name = uniqueLabel("NEW");
    const QStringList args = QString(verb) == "eraseVolume" ? QStringList{verb, "ExFAT", name, v.node()}
                             : QString(verb) == "rename"    ? QStringList{verb, v.node(), name}
                                                            : QStringList{verb, v.node()};
    const ToolRun r = diskutil(args, v);
    ::close(busy);
    busy = -1;

    // An ext4 label changes while mounted: a busy place does not stop the rename. An eject writes
    // nothing: a read-only device does not stop it.
    const bool renamedInPlace = c.fs == Fs::Ext4 && QString(verb) == "rename";
    const bool eject = QString(verb) == "eject";
    if ((c.trouble == Trouble::ReadOnlyDevice && !eject) || (c.trouble == Trouble::BusyPlace && !renamedInPlace)) {
      EXPECT_EQ(r.code, 1) << r.out.toStdString();
      EXPECT_FALSE(r.err.contains("mounted back")) << r.err.toStdString();
      if (c.trouble == Trouble::BusyPlace) {
        EXPECT_TRUE(r.err.contains("Could not unmount " + v.dir() + "/mnt")) << r.err.toStdString();
      }
      // Nothing changed: the places as they were, to the last option, and the volume itself.
      EXPECT_EQ(places(v), before);
      EXPECT_EQ(blkidValue(v.node(), "UUID"), uuid);
      EXPECT_EQ(blkidValue(v.node(), "LABEL"), label);
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    if (eject) {
      EXPECT_TRUE(places(v).isEmpty());
      EXPECT_FALSE(v.isAttached());
      continue;
    }
    QList<PlaceState> expected = kept(before);
    if (QString(verb) == "eraseVolume") {
      // A volume just erased moves to the volumes root by its name; its other places stay.
      expected[0].mountPoint = v.volumesRoot() + "/" + name;
      EXPECT_EQ(blkidValue(v.node(), "TYPE"), "exfat");
    } else {
      EXPECT_EQ(blkidValue(v.node(), "TYPE"), type);
      EXPECT_EQ(blkidValue(v.node(), "LABEL"), QString(verb) == "rename" ? name : label);
    }
    EXPECT_EQ(kept(places(v)), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MountBack,
    ::testing::Values(Case{"ext4_ReadOnlyAndNoexecPlaces", Fs::Ext4, Trouble::None, "ro,noexec", "nodev,noexec"},
                      Case{"ext4_ReadOnlyFileSystem", Fs::Ext4, Trouble::None, "ro,nosuid", "ro,noexec"},
                      Case{"ext4_ReadOnlyDevice", Fs::Ext4, Trouble::ReadOnlyDevice, "ro,noexec", "nodev"},
                      Case{"exFAT_ReadOnlyAndNoexecPlaces", Fs::ExFAT, Trouble::None, "ro,noexec", "nodev,noexec"},
                      Case{"exFAT_ReadOnlyDevice", Fs::ExFAT, Trouble::ReadOnlyDevice, "ro,noexec", "nodev"},
                      Case{"exFAT_BusyPlace", Fs::ExFAT, Trouble::BusyPlace, "nosuid", "ro,noexec"},
                      Case{"ext4_BusyPlace", Fs::Ext4, Trouble::BusyPlace, "nodev", "ro,nosuid,noexec"}),
    [](const auto& p) { return std::string(p.param.what); });
