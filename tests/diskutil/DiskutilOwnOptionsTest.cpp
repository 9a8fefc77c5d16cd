// The file system's own options through our diskutil's verbs: an exFAT volume mounted for a user
// (uid, gid and masks, given to its FUSE helper) and an ext4 volume with options of its own are
// put back with exactly those whenever a verb took them down, and a new FAT or exFAT file system
// stays the user's. A device made read-only under a writable mount is refused before anything is
// unmounted. Our diskutil runs as a real child process on real loop devices.
#include "CommandRunner.h"
#include "DiskutilRun.h"
#include "LoopVolume.h"
#include "MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a desktop mounts a stick for user 1000: files 0600, folders 0700, all the user's.
const QString kUserOptions = "uid=1000,gid=1000,fmask=0177,dmask=0077";
const QString kExt4Options = "errors=remount-ro,data=journal,commit=30,nodelalloc";

QString tool(const QString& name) {
  for (const char* d : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
    if (QFileInfo(QString::fromLatin1(d) + name).isExecutable()) return QString::fromLatin1(d) + name;
  return name;
}

bool run(const QString& program, const QStringList& args, QString* error) {
  const CommandResult r = CommandRunner::run(tool(program), args, {}, 120000);
  if (!r.ok) *error = r.report();
  return r.ok;
}

enum class Fs { UserExfat, OptionedExt4 };

// Formats the device and mounts it at mp with the case's options; a private file is made in it.
bool prepare(Fs fs, const QString& node, const QString& mp, const QString& label, QString* error) {
  QDir().mkpath(mp);
  if (fs == Fs::UserExfat) {
    if (!run("mkfs.exfat", {"-L", label, node}, error)) return false;
    if (!run("mount.exfat-fuse", {"-o", kUserOptions, node, mp}, error)) return false;
  } else {
    if (!run("mkfs.ext4", {"-q", "-F", "-L", label, node}, error)) return false;
    if (::mount(QFile::encodeName(node).constData(), QFile::encodeName(mp).constData(), "ext4", MS_NOSUID,
                kExt4Options.toLatin1().constData()) != 0) {
      *error = "mount: " + QString::fromLocal8Bit(strerror(errno));
      return false;
    }
  }
  const QString file = mp + "/private";
  const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot create " + file;
    return false;
  }
  const bool written = ::write(fd, "mine\n", 5) == 5;
  ::close(fd);
  if (fs == Fs::OptionedExt4 && ::chown(QFile::encodeName(file).constData(), 1000, 1000) != 0) return false;
  return written;
}

// The mount of a device at a place as the table shows it.
std::optional<MountEntry> mountAt(dev_t dev, const QString& mp) {
  for (const MountEntry& m : MountTable::current())
    if (m.mountPoint == mp && (m.dev == dev || MountTable::blockDeviceOf(m) == dev)) return m;
  return std::nullopt;
}

dev_t devOf(const QString& node) {
  struct stat st {};
  return ::stat(QFile::encodeName(node).constData(), &st) == 0 ? st.st_rdev : 0;
}

// What a user sees of the volume at mp: the private file's owner and mode, the top folder's, and
// for ext4 the file system's options.
void expectAsPrepared(Fs fs, dev_t dev, const QString& mp, const std::string& at) {
  const auto m = mountAt(dev, mp);
  ASSERT_TRUE(m) << at << ": not mounted at " << mp.toStdString();
  struct stat file {}, top {};
  ASSERT_EQ(::stat(QFile::encodeName(mp + "/private").constData(), &file), 0) << at;
  ASSERT_EQ(::stat(QFile::encodeName(mp).constData(), &top), 0) << at;
  EXPECT_EQ(file.st_uid, 1000u) << at;
  EXPECT_EQ(file.st_gid, 1000u) << at;
  EXPECT_EQ(file.st_mode & 07777, 0600u) << at;
  if (fs == Fs::UserExfat) {
    EXPECT_EQ(top.st_uid, 1000u) << at;
    EXPECT_EQ(top.st_mode & 07777, 0700u) << at;
  } else {
    const QStringList own = m->superOptions.split(',');
    for (const QString& o : kExt4Options.split(','))
      EXPECT_TRUE(own.contains(o)) << at << ": " << o.toStdString() << " missing from "
                                   << m->superOptions.toStdString();
  }
}

const char* nameOf(Fs fs) { return fs == Fs::UserExfat ? "exFAT for a user" : "ext4 with options"; }

// Sets or clears a block device's read-only flag (blockdev --setro / --setrw).
bool setReadOnly(const QString& node, bool ro) {
  const int fd = ::open(QFile::encodeName(node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int v = ro ? 1 : 0;
  const bool ok = ::ioctl(fd, BLKROSET, &v) == 0;
  ::close(fd);
  return ok;
}

// Clears the device's read-only flag on every path, before the device is let go.
struct Writable {
  QString node;
  ~Writable() { setReadOnly(node, false); }
};

void putLe(QByteArray& b, int at, quint32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}

// An MBR with two Linux partitions splitting the device, and their devices asked of the kernel
// (partx -a; a loop device set up without partition scanning gets none by itself). Answers the two
// nodes, or nothing with the reason in *error. They go with the loop device.
QStringList twoPartitions(const LoopVolume& v, QString* error) {
  const quint32 sectors = quint32(deviceSize(v.node()) / 512);
  const quint32 half = (sectors - 2048) / 2;
  QByteArray mbr(512, '\0');
  for (int i = 0; i < 2; ++i) {
    const int e = 446 + 16 * i;
    mbr[e + 4] = char(0x83);
    putLe(mbr, e + 8, 2048 + quint32(i) * half);
    putLe(mbr, e + 12, half);
  }
  mbr[510] = char(0x55), mbr[511] = char(0xAA);
  QFile dev(v.node());
  if (!dev.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || dev.write(mbr) != 512 || ::fsync(dev.handle()) != 0) {
    *error = "cannot write the partition table";
    return {};
  }
  dev.close();
  if (QFileInfo::exists(v.node() + "p1")) CommandRunner::run("/usr/bin/partx", {"-d", v.node()}, {}, 60000);
  CommandResult r;
  // Someone probing the new table may hold the device for a moment: asked again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    r = CommandRunner::run("/usr/bin/partx", {"-a", v.node()}, {}, 60000);
    if (r.ok) break;
    ::usleep(100 * 1000);
  }
  const QStringList parts{v.node() + "p1", v.node() + "p2"};
  for (int i = 0; i < 100 && (deviceSize(parts[0]) <= 0 || deviceSize(parts[1]) <= 0); ++i) ::usleep(50 * 1000);
  if (deviceSize(parts[0]) <= 0 || deviceSize(parts[1]) <= 0) {
    *error = "no partition devices after " + r.report();
    return {};
  }
  return parts;
}

}  // namespace

// Verbs that take the volume down and succeed: a rename mounts it back with the options it had.
// A reformat and an erase make a new file system that starts from its defaults, yet a FAT or exFAT
// one stays the user's: its top folder and what is written in it keep owner and modes.
TEST(OwnOptions, AUsersExfatStaysTheUsersThroughARenameAndANewFileSystem) {
  for (const char* verb : {"rename", "reformat", "eraseVolume"}) {
    SCOPED_TRACE(verb);
    LoopVolume v(64LL << 20);
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    const QString mp = v.dir() + "/mnt";
    QString why;
    ASSERT_TRUE(prepare(Fs::UserExfat, v.node(), mp, uniqueLabel("OWN"), &why)) << why.toStdString();
    const QString name = uniqueLabel("NEW");
    const QStringList args = QString(verb) == "rename"      ? QStringList{verb, v.node(), name}
                             : QString(verb) == "reformat"  ? QStringList{verb, v.node()}
                                                            : QStringList{verb, "ExFAT", name, v.node()};
    const ToolRun r = diskutil(args, v);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // An erased volume moves to the volumes root by its name.
    const QString now = QString(verb) == "eraseVolume" ? v.volumesRoot() + "/" + name : mp;
    if (QString(verb) == "rename") {
      expectAsPrepared(Fs::UserExfat, v.dev(), now, verb);
      continue;
    }
    // What the user writes on the new file system is the user's, private as before.
    const int fd =
        ::open(QFile::encodeName(now + "/private").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0) << now.toStdString();
    ::close(fd);
    expectAsPrepared(Fs::UserExfat, v.dev(), now, verb);
  }
}

// A new ext4 file system in place of one whose top folder a user owned: its top folder is the
// user's again, not root's.
TEST(OwnOptions, ANewExt4KeepsTheOwnerOfItsTopFolder) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString mp = v.dir() + "/mnt";
  QString why;
  ASSERT_TRUE(prepare(Fs::OptionedExt4, v.node(), mp, uniqueLabel("TOP", 16), &why)) << why.toStdString();
  ASSERT_EQ(::chown(QFile::encodeName(mp).constData(), 1000, 1001), 0);
  const ToolRun r = diskutil({"reformat", v.node()}, v);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  ASSERT_TRUE(mountAt(v.dev(), mp));
  struct stat top {};
  ASSERT_EQ(::stat(QFile::encodeName(mp).constData(), &top), 0);
  EXPECT_EQ(top.st_uid, 1000u);
  EXPECT_EQ(top.st_gid, 1001u);
  EXPECT_FALSE(QFileInfo::exists(mp + "/private"));
}

// An eject that stops half-way: the first partition is taken down whole (its FUSE helper ends),
// the second is busy. The first comes back with the options it had, to the last one.
TEST(OwnOptions, AnEjectThatStopsHalfWayPutsTheFileSystemsOptionsBack) {
  for (const Fs fs : {Fs::UserExfat, Fs::OptionedExt4}) {
    SCOPED_TRACE(nameOf(fs));
    LoopVolume v(160LL << 20);
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    QString why;
    const QStringList parts = twoPartitions(v, &why);
    ASSERT_EQ(parts.size(), 2) << why.toStdString();
    const QString first = v.dir() + "/first", second = v.dir() + "/second";
    ASSERT_TRUE(prepare(fs, parts[0], first, uniqueLabel("ONE"), &why)) << why.toStdString();
    ASSERT_TRUE(prepare(Fs::OptionedExt4, parts[1], second, uniqueLabel("TWO"), &why)) << why.toStdString();
    const int busy = ::open(QFile::encodeName(second + "/private").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    const ToolRun r = diskutil({"eject", v.node()}, v);
    ::close(busy);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("Could not unmount " + second)) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("mounted back")) << r.err.toStdString();
    expectAsPrepared(fs, devOf(parts[0]), first, "first partition");
    expectAsPrepared(Fs::OptionedExt4, devOf(parts[1]), second, "second partition");
  }
}

// A device made read-only under a writable mount takes no new file system nor, for exFAT, a new
// label: refused before anything is unmounted, the volume stays mounted as it was. (An ext4 volume
// taken down there could not be mounted again: its journal is open.)
TEST(OwnOptions, ADeviceMadeReadOnlyUnderAWritableMountIsRefusedBeforeAnythingIsUnmounted) {
  for (const Fs fs : {Fs::UserExfat, Fs::OptionedExt4}) {
    for (const char* verb : {"reformat", "eraseVolume", "rename"}) {
      const std::string at = std::string(nameOf(fs)) + ", " + verb;
      SCOPED_TRACE(at);
      LoopVolume v(64LL << 20);
      ASSERT_TRUE(v.ok()) << v.error().toStdString();
      const QString mp = v.dir() + "/mnt", label = uniqueLabel("RO");
      QString why;
      ASSERT_TRUE(prepare(fs, v.node(), mp, label, &why)) << why.toStdString();
      ::sync();
      const auto before = mountAt(v.dev(), mp);
      ASSERT_TRUE(before);
      Writable writable{v.node()};
      ASSERT_TRUE(setReadOnly(v.node(), true));
      const QString name = uniqueLabel("NEW");
      const QStringList args = QString(verb) == "rename"     ? QStringList{verb, v.node(), name}
                               : QString(verb) == "reformat" ? QStringList{verb, v.node()}
                                                             : QStringList{verb, "ExFAT", name, v.node()};
      const ToolRun r = diskutil(args, v);
      // An ext4 label changes in place, without an unmount: read-only or not, nothing goes down.
      if (fs == Fs::OptionedExt4 && QString(verb) == "rename") {
        EXPECT_EQ(mountAt(v.dev(), mp)->options, before->options);
        continue;
      }
      EXPECT_EQ(r.code, 1) << r.out.toStdString();
      EXPECT_TRUE(r.err.contains(v.node() + " is read-only; nothing was changed")) << r.err.toStdString();
      EXPECT_FALSE(r.out.contains("Unmounting")) << r.out.toStdString();
      const auto after = mountAt(v.dev(), mp);
      ASSERT_TRUE(after);
      EXPECT_EQ(after->mountId, before->mountId);
      expectAsPrepared(fs, v.dev(), mp, at);
      EXPECT_EQ(blkidValue(v.node(), "LABEL"), label);
    }
  }
}
