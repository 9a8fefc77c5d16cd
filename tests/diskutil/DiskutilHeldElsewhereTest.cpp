// A volume that is in use outside this process's view: mounted in another mount namespace (as a
// sandboxed program or a service keeps one), or busy here with a file open. Our diskutil refuses
// before it unmounts anything, and a verb that unmounted and then failed mounts the volume back
// where it was.
#include "DiskutilRun.h"
#include "LoopVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ino_t mountNamespace(const QString& pid) {
  struct stat st {};
  return ::stat(QFile::encodeName("/proc/" + pid + "/ns/mnt").constData(), &st) == 0 ? st.st_ino : 0;
}

// A process in a mount namespace of its own, made while the volume was mounted, so that it holds
// a copy of that mount. Ended by its pid when the object goes.
class NamespaceHolder {
 public:
  explicit NamespaceHolder(const char* propagation = "private") {
    p_.start(QStringLiteral("unshare"), {"--mount", "--propagation", propagation, "sleep", "600"});
    if (!p_.waitForStarted(10000)) return;
    pid_ = QString::number(p_.processId());
    // Ready once it runs sleep in the new namespace.
    for (int i = 0; i < 200; ++i) {
      QFile comm("/proc/" + pid_ + "/comm");
      const bool sleeping = comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep";
      if (sleeping && mountNamespace(pid_) != mountNamespace("self")) {
        ready_ = true;
        return;
      }
      QThread::msleep(25);
    }
  }
  ~NamespaceHolder() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(10000);
    }
  }
  bool ready() const { return ready_; }
  QString pid() const { return pid_; }

 private:
  QProcess p_;
  QString pid_;
  bool ready_ = false;
};

struct Fs {
  const char* name;
  const char* mkfs;
  bool ext4;
};

class HeldElsewhere : public ::testing::TestWithParam<Fs> {};

void PrintTo(const Fs& f, std::ostream* os) { *os << f.name; }

}  // namespace

TEST_P(HeldElsewhere, EveryVerbThatUnmountsIsRefusedAndTheVolumeStaysWhereItWas) {
  const Fs& fs = GetParam();
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString name = uniqueLabel("HELD");
  ASSERT_TRUE(v.format(fs.mkfs, {"-L", name})) << v.error().toStdString();
  const QString mp = fs.ext4 ? v.mountExt4("mnt") : v.mountExfat("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_TRUE(QFile(mp + "/kept").open(QIODevice::WriteOnly));

  NamespaceHolder holder;
  ASSERT_TRUE(holder.ready());
  const QList<QStringList> verbs = {{"reformat", v.node()},
                                    {"rename", v.node(), uniqueLabel("NEW")},
                                    {"eraseVolume", "ExFAT", uniqueLabel("ERASED"), v.node()},
                                    {"eject", v.node()}};
  for (const QStringList& verb : verbs) {
    SCOPED_TRACE(verb.first().toStdString());
    const ToolRun r = diskutil(verb, v);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("in another mount namespace")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("sleep (" + holder.pid() + ")")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("Unmounting")) << r.out.toStdString();
    EXPECT_EQ(v.mountPoints(), QStringList{mp});
    EXPECT_TRUE(QFile::exists(mp + "/kept"));
    EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
    EXPECT_TRUE(v.isAttached());
  }
}

INSTANTIATE_TEST_SUITE_P(Fs, HeldElsewhere,
                         ::testing::Values(Fs{"ext4", "mkfs.ext4", true}, Fs{"exFAT", "mkfs.exfat", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A namespace whose copy of the mount is a slave of the mount here, under a slave of its parent (as
// services and sandboxes get on a shared root), loses it when the volume is unmounted here: it
// holds nothing, and the volume ejects. A shared mount under a private parent is not unmounted
// elsewhere by the unmount here, so its copy still holds the volume.
TEST(HeldElsewhereNot, ASlaveCopyGoesWithTheUnmountAndDoesNotHoldTheVolume) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  ASSERT_TRUE(v.format("mkfs.ext4", {"-L", uniqueLabel("SLAVE")})) << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(mp).constData(), nullptr, MS_SHARED, nullptr), 0);
  {
    NamespaceHolder holder("slave");
    ASSERT_TRUE(holder.ready());
    const ToolRun r = diskutil({"eject", v.node()}, v);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("sleep (" + holder.pid() + ")")) << r.err.toStdString();
    EXPECT_EQ(v.mountPoints(), QStringList{mp});
  }
  ASSERT_EQ(::umount2(QFile::encodeName(mp).constData(), 0), 0);

  // The root's shared mount, in the namespace of its own this test runs in.
  const QString parent = v.dir() + "/shared";
  ASSERT_TRUE(QDir().mkpath(parent));
  ASSERT_EQ(::mount("orvelle-test", QFile::encodeName(parent).constData(), "tmpfs", 0, "size=1m"), 0);
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(parent).constData(), nullptr, MS_SHARED, nullptr), 0);
  struct Unmount {
    QByteArray path;
    ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
  } unmountParent{QFile::encodeName(parent)};
  const QString sharedMp = parent + "/mnt";
  ASSERT_TRUE(QDir().mkpath(sharedMp));
  ASSERT_EQ(::mount(QFile::encodeName(v.node()).constData(), QFile::encodeName(sharedMp).constData(), "ext4", 0,
                    nullptr), 0);

  NamespaceHolder holder("slave");
  ASSERT_TRUE(holder.ready());
  auto heldThere = [&] {
    QFile f("/proc/" + holder.pid() + "/mountinfo");
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(QFile::encodeName(sharedMp));
  };
  ASSERT_TRUE(heldThere());
  const ToolRun r = diskutil({"eject", v.node()}, v);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(v.mountPoints().isEmpty());
  EXPECT_FALSE(heldThere());
}

// A volume mounted at two places, one of them busy with a file open: the rename unmounts the other
// and then cannot go on; both places hold the volume again when the failure is reported, the
// device mounted once.
TEST(HeldHere, ARenameThatUnmountedAndFailedMountsTheVolumeBack) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString name = uniqueLabel("BUSY");
  ASSERT_TRUE(v.format("mkfs.exfat", {"-L", name})) << v.error().toStdString();
  const QString mp = v.mountExfat("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  const QString second = v.dir() + "/second";
  ASSERT_TRUE(QDir().mkpath(second));
  ASSERT_EQ(::mount(QFile::encodeName(mp).constData(), QFile::encodeName(second).constData(), nullptr, MS_BIND, nullptr), 0);
  ASSERT_EQ(v.mountPoints(), (QStringList{mp, second}));
  const int open = ::open(QFile::encodeName(mp + "/open").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(open, 0);

  const ToolRun r = diskutil({"rename", v.node(), uniqueLabel("NEW")}, v);
  ::close(open);
  EXPECT_NE(r.code, 0);
  EXPECT_TRUE(r.err.contains("Could not unmount " + mp)) << r.err.toStdString();
  EXPECT_EQ(v.mountPoints(), (QStringList{mp, second}));
  EXPECT_TRUE(QFile::exists(second + "/open"));
  EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
  // One driver serves both places: what is written through one is there through the other.
  ASSERT_TRUE(QFile(second + "/through-second").open(QIODevice::WriteOnly));
  EXPECT_TRUE(QFile::exists(mp + "/through-second"));
}

// A mount namespace that no process is in, kept alive by a bind of its nsfs file: bound here
// ("unshare --mount=FILE" whose command has ended), or inside the namespace of a process that
// itself holds nothing of the volume. Its copy of the mount holds the volume, and the file that
// keeps it is named. Nothing is unmounted.
TEST(HeldByNamespaceFile, ANamespaceNoProcessIsInIsFoundAndTheFileNamed) {
  for (const bool inAProcessNamespace : {false, true}) {
    SCOPED_TRACE(inAProcessNamespace ? "bound in a process's namespace" : "bound here");
    LoopVolume v(64LL << 20);
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    const QString name = uniqueLabel("NSFS");
    ASSERT_TRUE(v.format("mkfs.ext4", {"-L", name})) << v.error().toStdString();
    // The file is bound only on a private mount: a small one of the test's own.
    const QString holderDir = v.dir() + "/holder";
    ASSERT_TRUE(QDir().mkpath(holderDir));
    ASSERT_EQ(::mount("orvelle-test", QFile::encodeName(holderDir).constData(), "tmpfs", 0, "size=1m"), 0);
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(holderDir).constData(), nullptr, MS_PRIVATE, nullptr), 0);
    const QString file = holderDir + "/namespace";
    struct Unmount {
      QByteArray file, dir;
      ~Unmount() {
        ::umount2(file.constData(), MNT_DETACH);
        ::umount2(dir.constData(), MNT_DETACH);
      }
    } unmount{QFile::encodeName(file), QFile::encodeName(holderDir)};
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    // Made before the volume is mounted, so that its own copy of the mounts lacks it.
    std::unique_ptr<NamespaceHolder> keeper;
    if (inAProcessNamespace) {
      keeper = std::make_unique<NamespaceHolder>();
      ASSERT_TRUE(keeper->ready());
    }
    const QString mp = v.mountExt4("mnt");
    ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();

    // The kernel binds a namespace's file only into an older namespace, and numbers namespaces
    // from batches of each processor: a new one may count as older than the binding one, but one
    // made on the processor that made the binding one (or on one with a later batch) is newer.
    // The new namespace's maker is kept to one processor after another until one binds.
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    struct Restore {
      cpu_set_t set;
      ~Restore() { ::sched_setaffinity(0, sizeof set, &set); }
    } restore{allowed};
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    ASSERT_FALSE(cpus.empty());
    QString failed;
    for (int attempt = 0; attempt < 200; ++attempt) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpus[size_t(attempt) % cpus.size()], &one);
      ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
      QProcess bind;
      std::unique_ptr<NamespaceHolder> ended;
      if (inAProcessNamespace) {
        ended = std::make_unique<NamespaceHolder>();
        ASSERT_TRUE(ended->ready());
        bind.start(QStringLiteral("nsenter"), {"--target", keeper->pid(), "--mount", "--", "mount", "--bind",
                                                "/proc/" + ended->pid() + "/ns/mnt", file});
      } else {
        bind.start(QStringLiteral("unshare"), {"--mount=" + file, "true"});
      }
      ASSERT_TRUE(bind.waitForFinished(30000));
      failed = QString::fromLocal8Bit(bind.readAllStandardError());
      if (bind.exitStatus() == QProcess::NormalExit && bind.exitCode() == 0) {
        failed.clear();
        break;
      }
    }
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QFile table(inAProcessNamespace ? "/proc/" + keeper->pid() + "/mountinfo" : QString("/proc/self/mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    ASSERT_TRUE(table.readAll().contains(" nsfs ")) << "no namespace file was bound";
    const QString holder = inAProcessNamespace
                               ? "the namespace file \"" + file + "\" in the mount namespace of sleep (" +
                                     keeper->pid() + ")"
                               : "the namespace file \"" + file + "\"";

    const QList<QStringList> verbs = {{"reformat", v.node()},
                                      {"rename", v.node(), uniqueLabel("NEW")},
                                      {"eraseVolume", "ExFAT", uniqueLabel("ERASED"), v.node()},
                                      {"eject", v.node()}};
    for (const QStringList& verb : verbs) {
      SCOPED_TRACE(verb.first().toStdString());
      const ToolRun r = diskutil(verb, v);
      EXPECT_NE(r.code, 0);
      EXPECT_TRUE(r.err.contains("mounted at \"" + mp + "\" in another mount namespace, held by " + holder))
          << r.err.toStdString();
      EXPECT_FALSE(r.out.contains("Unmounting")) << r.out.toStdString();
      EXPECT_EQ(v.mountPoints(), QStringList{mp});
      EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
      EXPECT_TRUE(v.isAttached());
    }
  }
}

// A mount namespace that no process is in and no file is bound to, kept alive only by a descriptor
// this test process holds open on it: its copy of the mount holds the volume, the process holding
// the descriptor is named, and nothing is unmounted.
TEST(HeldByDescriptor, ANamespaceKeptByAnOpenDescriptorIsFoundAndItsHolderNamed) {
  LoopVolume v(64LL << 20);
  ASSERT_TRUE(v.ok()) << v.error().toStdString();
  const QString name = uniqueLabel("NSFD");
  ASSERT_TRUE(v.format("mkfs.ext4", {"-L", name})) << v.error().toStdString();
  const QString mp = v.mountExt4("mnt");
  ASSERT_FALSE(mp.isEmpty()) << v.error().toStdString();
  int held = -1;
  struct Close {
    int& fd;
    ~Close() {
      if (fd >= 0) ::close(fd);
    }
  } close{held};
  {
    NamespaceHolder holder;
    ASSERT_TRUE(holder.ready());
    held = ::open(QFile::encodeName("/proc/" + holder.pid() + "/ns/mnt").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
  }
  // The namespace's last process has ended: only the descriptor keeps it.
  struct stat st {};
  ASSERT_EQ(::fstat(held, &st), 0);
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    ASSERT_FALSE(pid.toInt() > 0 && mountNamespace(pid) == st.st_ino) << pid.toStdString();
  QFile comm("/proc/self/comm");
  ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
  const QString holder = "an open descriptor of " + QString::fromLocal8Bit(comm.readAll()).trimmed() + " (" +
                         QString::number(::getpid()) + ")";

  for (const QStringList& verb : QList<QStringList>{{"eject", v.node()}, {"reformat", v.node()}}) {
    SCOPED_TRACE(verb.first().toStdString());
    const ToolRun r = diskutil(verb, v);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("mounted at \"" + mp + "\" in another mount namespace, held by " + holder))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("Unmounting")) << r.out.toStdString();
    EXPECT_EQ(v.mountPoints(), QStringList{mp});
    EXPECT_EQ(blkidValue(v.node(), "LABEL"), name);
    EXPECT_TRUE(v.isAttached());
  }
  // Let go, the volume ejects.
  ::close(held);
  held = -1;
  const ToolRun r = diskutil({"eject", v.node()}, v);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_FALSE(v.isAttached());
}
