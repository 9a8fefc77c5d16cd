#include "../common/FolderSwapper.h"
#include "SafeFs.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using SafeFs::Problem;

namespace {

constexpr uid_t kNobody = 65534;

// Both ways of resolving: openat2 and the openat walk the layer falls back on.
class Resolve : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    SafeFs::setUseOpenat2(GetParam());
    if (GetParam() && !SafeFs::usesOpenat2()) GTEST_SKIP() << "no openat2 here";
  }
  void TearDown() override { SafeFs::setUseOpenat2(true); }
};

std::string readFd(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(out.size()))) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

struct stat lstatOf(const std::string& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

}  // namespace

TEST_P(Resolve, OpensOnlyWithoutLinksAndWithinOneMount) {
  Scratch s("safefs-open");
  s.mkdirs("base/a/b");
  s.write("base/a/b/f", "inside");
  s.mkdirs("outside");
  s.write("outside/f", "outside");
  s.link(s.path("outside"), "base/a/dirlink");
  s.link(s.path("outside/f"), "base/a/b/filelink");
  ASSERT_TRUE(s.mountTmpfs("base/mnt"));
  s.write("base/mnt/f", "mounted");
  s.mkdirs("bound/in");
  s.write("bound/in/f", "bound");
  ASSERT_TRUE(s.bindMount("bound", "base/bind"));

  SafeFs::Fd base = SafeFs::openPath(s.path("base"), O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(base.valid());
  struct Case {
    const char* rel;
    SafeFs::Mounts mounts;
    Problem expected;
  } cases[] = {
      {"a/b/f", SafeFs::Mounts::Stay, Problem::None},
      {"./a//b/f", SafeFs::Mounts::Stay, Problem::None},
      {"a/dirlink/f", SafeFs::Mounts::Stay, Problem::Link},
      {"a/b/filelink", SafeFs::Mounts::Stay, Problem::Link},
      {"a/../a/b/f", SafeFs::Mounts::Stay, Problem::Invalid},
      {"/etc/passwd", SafeFs::Mounts::Stay, Problem::Invalid},
      {"a/b/none", SafeFs::Mounts::Stay, Problem::NotFound},
      {"mnt/f", SafeFs::Mounts::Stay, Problem::OtherMount},
      {"mnt/f", SafeFs::Mounts::Cross, Problem::None},
      // A bind mount of a folder of the same device: the device check alone would let it through.
      {"bind/f", SafeFs::Mounts::Stay, Problem::OtherMount},
      {"bind/in/f", SafeFs::Mounts::Stay, Problem::OtherMount},
      {"bind/in/f", SafeFs::Mounts::Cross, Problem::None},
  };
  for (const Case& c : cases) {
    SafeFs::Failure why;
    SafeFs::Fd fd = SafeFs::openBeneath(base.get(), c.rel, O_RDONLY, c.mounts, &why);
    EXPECT_EQ(fd.valid(), c.expected == Problem::None) << c.rel;
    if (c.expected != Problem::None) EXPECT_EQ(why.problem, c.expected) << c.rel << ": " << why.message();
    else EXPECT_NE(readFd(fd.get()), "outside") << c.rel;
  }

  // The same from "/": a link anywhere on the way is refused, whole paths and parents alike.
  SafeFs::Failure why;
  EXPECT_FALSE(SafeFs::openPath(s.path("base/a/dirlink/f"), O_RDONLY, SafeFs::Mounts::Cross, &why).valid());
  EXPECT_EQ(why.problem, Problem::Link);
  EXPECT_FALSE(SafeFs::openParent(s.path("base/a/dirlink/f"), SafeFs::Mounts::Cross, &why).valid());
  EXPECT_EQ(why.problem, Problem::Link);
  SafeFs::Parent p = SafeFs::openParent(s.path("base/a/b/f/"));
  ASSERT_TRUE(p.valid());
  EXPECT_EQ(p.name, "f");
  EXPECT_FALSE(SafeFs::openParent("/").valid());
  // Opening the mount's own folder with Mounts::Stay from its parent is crossing too.
  EXPECT_FALSE(SafeFs::openBeneath(base.get(), "mnt", O_RDONLY | O_DIRECTORY, SafeFs::Mounts::Stay).valid());
  EXPECT_TRUE(SafeFs::isMountPointAt(base.get(), "mnt"));
  EXPECT_FALSE(SafeFs::openBeneath(base.get(), "bind", O_RDONLY | O_DIRECTORY, SafeFs::Mounts::Stay).valid());
  EXPECT_TRUE(SafeFs::isMountPointAt(base.get(), "bind"));
  EXPECT_FALSE(SafeFs::isMountPointAt(base.get(), "a"));
  // Creating beneath: never through a link, never over one.
  EXPECT_TRUE(SafeFs::openBeneath(base.get(), "a/b/new", O_WRONLY | O_CREAT | O_EXCL, SafeFs::Mounts::Stay,
                                  nullptr, 0600)
                  .valid());
  EXPECT_FALSE(SafeFs::openBeneath(base.get(), "a/dirlink/new", O_WRONLY | O_CREAT, SafeFs::Mounts::Stay, &why,
                                   0600)
                   .valid());
  EXPECT_FALSE(s.exists("outside/new"));
  EXPECT_FALSE(SafeFs::openBeneath(base.get(), "a/b/filelink", O_WRONLY | O_CREAT | O_TRUNC, SafeFs::Mounts::Stay,
                                   &why, 0600)
                   .valid());
  EXPECT_EQ(s.read("outside/f"), "outside");
}

// A second thread flips a folder on the way between a real folder and a link to a folder outside
// for the whole time; no open ever reaches the outside file, and some opens met the link.
TEST_P(Resolve, AFolderSwappedForALinkIsNeverFollowed) {
  Scratch s("safefs-swap");
  s.mkdirs("base/d");
  s.write("base/d/f", "inside");
  s.mkdirs("outside");
  s.write("outside/f", "outside");
  FolderSwapper swapper(s.path("base/d"), s.path("outside"));
  int opened = 0, metLink = 0;
  for (int i = 0; i < 20000 && (opened < 50 || metLink < 50); ++i) {
    SafeFs::Failure why;
    SafeFs::Fd fd = SafeFs::openPath(s.path("base/d/f"), O_RDONLY, SafeFs::Mounts::Cross, &why);
    if (!fd.valid()) {
      if (why.problem == Problem::Link) ++metLink;
      continue;
    }
    ++opened;
    ASSERT_EQ(readFd(fd.get()), "inside");
  }
  swapper.stop();
  EXPECT_EQ(s.read("outside/f"), "outside");
  EXPECT_GT(swapper.swaps(), 0);
  EXPECT_GT(metLink, 0) << "no open met the link; the test shows nothing";
  EXPECT_GT(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(SafeFs, Resolve, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "openat2" : "openatWalk"; });

TEST(SafeFsIdentity, ActsOnlyOnTheObjectRecorded) {
  Scratch s("safefs-id");
  s.mkdirs("d");
  s.write("d/f", "chosen");
  const SafeFs::Identity chosen = SafeFs::Identity::of(lstatOf(s.path("d/f")));
  SafeFs::Parent p = SafeFs::openParent(s.path("d/f"));
  ASSERT_TRUE(p.valid());
  EXPECT_TRUE(SafeFs::isStill(p.dir.get(), "f", chosen));
  SafeFs::Fd fd = SafeFs::openChosen(p.dir.get(), "f", O_RDONLY, chosen);
  ASSERT_TRUE(fd.valid());
  EXPECT_EQ(readFd(fd.get()), "chosen");

  // Replaced by another file of the same name, by a link and by a FIFO.
  s.write("d/other", "other");
  ASSERT_EQ(::rename(s.path("d/f").c_str(), s.path("d/kept").c_str()), 0);
  ASSERT_EQ(::rename(s.path("d/other").c_str(), s.path("d/f").c_str()), 0);
  SafeFs::Failure why;
  EXPECT_FALSE(SafeFs::openChosen(p.dir.get(), "f", O_RDONLY, chosen, &why).valid());
  EXPECT_EQ(why.problem, Problem::Changed);
  EXPECT_NE(why.message().find("changed since it was chosen"), std::string::npos);
  ::unlink(s.path("d/f").c_str());
  s.link(s.path("d/kept"), "d/f");
  EXPECT_FALSE(SafeFs::openChosen(p.dir.get(), "f", O_RDONLY, chosen, &why).valid());
  EXPECT_EQ(why.problem, Problem::Changed);
  ::unlink(s.path("d/f").c_str());
  ASSERT_EQ(::mkfifo(s.path("d/f").c_str(), 0600), 0);
  const SafeFs::Identity fifo = SafeFs::Identity::of(lstatOf(s.path("d/f")));
  EXPECT_FALSE(SafeFs::openChosen(p.dir.get(), "f", O_RDONLY, fifo, &why).valid());
  EXPECT_EQ(why.problem, Problem::NotPlain);
  ::unlink(s.path("d/f").c_str());
  EXPECT_FALSE(SafeFs::isStill(p.dir.get(), "f", chosen, nullptr, &why));
  EXPECT_EQ(why.problem, Problem::NotFound);
}

TEST(SafeFsRemoveTree, RemovesLinksNotTheirTargetsAndNeverEntersMounts) {
  Scratch s("safefs-rm");
  s.mkdirs("t/a/b");
  s.mkdirs("t/c");
  for (const char* f : {"t/1", "t/a/2", "t/a/b/3", "t/c/4"}) s.write(f, "x");
  s.mkdirs("outside/keep");
  s.write("outside/keep/f", "outside");
  s.link(s.path("outside/keep"), "t/a/dirlink");
  s.link(s.path("outside/keep/f"), "t/filelink");
  ASSERT_TRUE(s.mountTmpfs("t/c/mnt"));
  s.write("t/c/mnt/m", "mounted");
  // A bind mount on the same device as the tree.
  s.mkdirs("bound");
  s.write("bound/b", "bound");
  ASSERT_TRUE(s.bindMount("bound", "t/c/bind"));

  std::vector<std::string> told;
  SafeFs::RemoveOptions o;
  o.removed = [&](const std::string& path, bool) { told.push_back(path); };
  SafeFs::RemoveResult r = SafeFs::removeTree(s.path("t"), SafeFs::Identity::of(lstatOf(s.path("t"))), o);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.failures.size(), 2u) << r.message();
  std::set<std::string> refused;
  for (const SafeFs::Failure& f : r.failures) {
    EXPECT_EQ(f.problem, Problem::OtherMount) << f.message();
    refused.insert(f.path);
  }
  EXPECT_EQ(refused, (std::set<std::string>{s.path("t/c/mnt"), s.path("t/c/bind")}));
  // Everything beside the mounts and the folders holding them went; the mounts' contents stayed,
  // and the mounts too.
  EXPECT_EQ(s.read("t/c/mnt/m"), "mounted");
  EXPECT_EQ(s.read("t/c/bind/b"), "bound");
  EXPECT_EQ(s.read("bound/b"), "bound");
  for (const char* gone : {"t/1", "t/a", "t/filelink", "t/c/4"}) EXPECT_FALSE(s.exists(gone)) << gone;
  EXPECT_EQ(s.read("outside/keep/f"), "outside");
  EXPECT_EQ(r.removedCount, told.size());
  EXPECT_EQ(r.removedCount, 8u);  // 1, 2, 3, b, dirlink, a, filelink, 4

  // A recorded identity that no longer matches leaves everything alone.
  s.mkdirs("u/v");
  s.write("u/v/f", "x");
  const SafeFs::Identity old = SafeFs::Identity::of(lstatOf(s.path("u")));
  ASSERT_EQ(::rename(s.path("u").c_str(), s.path("u-old").c_str()), 0);
  s.mkdirs("u/w");
  r = SafeFs::removeTree(s.path("u"), old);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failures.at(0).problem, Problem::Changed);
  EXPECT_TRUE(s.exists("u/w"));
  EXPECT_TRUE(s.exists("u-old/v/f"));

  // keepTop empties a folder; a mount point is never removed or emptied.
  SafeFs::RemoveOptions keep;
  keep.keepTop = true;
  r = SafeFs::removeTree(s.path("u-old"), {}, keep);
  EXPECT_TRUE(r.ok) << r.message();
  EXPECT_TRUE(s.exists("u-old"));
  EXPECT_FALSE(s.exists("u-old/v"));
  for (const char* mount : {"t/c/mnt", "t/c/bind"}) {
    r = SafeFs::removeTree(s.path(mount), {}, keep);
    EXPECT_FALSE(r.ok) << mount;
    EXPECT_EQ(r.failures.at(0).problem, Problem::OtherMount) << mount;
  }
  EXPECT_EQ(s.read("t/c/mnt/m"), "mounted");
  EXPECT_EQ(s.read("bound/b"), "bound");
}

// While trees are removed, a second thread swaps a subfolder for a link to an outside folder; the
// outside folder's file survives every run and each run reports what it left.
TEST(SafeFsRemoveTree, ASubfolderSwappedForALinkIsNeverFollowed) {
  Scratch s("safefs-rmswap");
  s.mkdirs("outside");
  s.write("outside/victim", "outside");
  int swaps = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string t = "t" + std::to_string(round);
    s.mkdirs(t + "/sub");
    for (int i = 0; i < 20; ++i) s.write(t + "/sub/f" + std::to_string(i), "x");
    s.write(t + "/sub/victim", "x");
    FolderSwapper swapper(s.path(t + "/sub"), s.path("outside"));
    SafeFs::RemoveResult r = SafeFs::removeTree(s.path(t), SafeFs::Identity::of(lstatOf(s.path(t))));
    swapper.stop();
    swaps += swapper.swaps();
    ASSERT_EQ(s.read("outside/victim"), "outside") << "round " << round;
    EXPECT_EQ(r.ok, !s.exists(t)) << r.message();
  }
  EXPECT_GT(swaps, 0);
}

TEST(SafeFsRunAs, TheKernelJudgesAsTheUser) {
  ASSERT_EQ(::geteuid(), 0u) << "these tests run as root";
  Scratch s("safefs-user");
  ::chmod(s.root().c_str(), 0755);
  s.write("rootonly", "secret", 0600);
  s.mkdirs("theirs");
  ASSERT_EQ(::chown(s.path("theirs").c_str(), kNobody, kNobody), 0);
  bool known = false;
  const SafeFs::UserRights nobody = SafeFs::UserRights::of(kNobody, &known);
  ASSERT_TRUE(known);
  EXPECT_EQ(nobody.gid, static_cast<gid_t>(kNobody));

  int readErr = 0, createRootErr = 0, chownErr = 0;
  struct stat created {};
  bool ran = SafeFs::runAs(nobody, [&] {
    if (::open(s.path("rootonly").c_str(), O_RDONLY | O_CLOEXEC) < 0) readErr = errno;
    if (::open(s.path("new").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) < 0) createRootErr = errno;
    const int fd = ::open(s.path("theirs/new").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fstat(fd, &created);
      if (::fchown(fd, 0, 0) != 0) chownErr = errno;
      ::close(fd);
    }
  });
  ASSERT_TRUE(ran);
  EXPECT_EQ(readErr, EACCES);
  EXPECT_EQ(createRootErr, EACCES);
  EXPECT_EQ(chownErr, EPERM);
  EXPECT_EQ(created.st_uid, kNobody);
  EXPECT_EQ(created.st_gid, static_cast<gid_t>(kNobody));
  // Only that thread changed: this one is still root.
  EXPECT_EQ(s.read("rootonly"), "secret");
  EXPECT_FALSE(s.exists("new"));

  // A tree removal inside runAs cannot remove what the user could not.
  s.mkdirs("theirs/rootdir");
  s.write("theirs/rootdir/f", "root's");
  SafeFs::RemoveResult r;
  ASSERT_TRUE(SafeFs::runAs(nobody, [&] { r = SafeFs::removeTree(s.path("theirs/rootdir"), {}); }));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failures.at(0).problem, Problem::Denied) << r.message();
  EXPECT_EQ(s.read("theirs/rootdir/f"), "root's");

  // Root's rights run fn in place.
  std::thread::id where;
  EXPECT_TRUE(SafeFs::runAs(SafeFs::UserRights{}, [&] { where = std::this_thread::get_id(); }));
  EXPECT_EQ(where, std::this_thread::get_id());
}

// Scopes of rights on one thread nest and give back what the thread had.
TEST(SafeFsRunAs, ThreadRightsNestAndRestore) {
  Scratch s("safefs-scope");
  ::chmod(s.root().c_str(), 0755);
  s.write("rootonly", "secret", 0600);
  const SafeFs::UserRights nobody = SafeFs::UserRights::of(kNobody);
  auto canRead = [&] {
    const int fd = ::open(s.path("rootonly").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  std::vector<bool> seen;
  std::thread t([&] {
    seen.push_back(canRead());
    {
      SafeFs::ThreadRights user(nobody);
      EXPECT_TRUE(user.valid());
      seen.push_back(canRead());
      {
        SafeFs::ThreadRights root(SafeFs::UserRights{});
        seen.push_back(canRead());
      }
      seen.push_back(canRead());
    }
    seen.push_back(canRead());
  });
  t.join();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true}));
}

// A group the calling thread holds is not the user's: a 0640 file of that group stays unreadable
// inside the user's rights, whether they run on a thread of their own or in a scope on this one,
// and the thread has its group back afterwards.
TEST(SafeFsRunAs, TheCallersGroupsStayOutside) {
  constexpr gid_t kCallersGroup = 54321;
  Scratch s("safefs-groups");
  ::chmod(s.root().c_str(), 0755);
  s.write("grouponly", "group's", 0640);
  ASSERT_EQ(::chown(s.path("grouponly").c_str(), 0, kCallersGroup), 0);
  const SafeFs::UserRights nobody = SafeFs::UserRights::of(kNobody);
  ASSERT_EQ(std::count(nobody.groups.begin(), nobody.groups.end(), kCallersGroup), 0);
  auto canRead = [&] {
    const int fd = ::open(s.path("grouponly").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  bool inRunAs = true, inScope = true, ranAs = false, groupBack = false, readableAsGroup = false;
  std::thread t([&] {
    // Only this thread: glibc's setgroups would change the whole test process.
    const gid_t groups[] = {kCallersGroup};
    if (::syscall(SYS_setgroups, 1, groups) != 0) return;
    {
      // Proof that the group alone grants the read once root's override is gone.
      SafeFs::UserRights withGroup = nobody;
      withGroup.groups.push_back(kCallersGroup);
      SafeFs::ThreadRights user(withGroup);
      readableAsGroup = user.valid() && canRead();
    }
    ranAs = SafeFs::runAs(nobody, [&] { inRunAs = canRead(); });
    {
      SafeFs::ThreadRights user(nobody);
      inScope = !user.valid() || canRead();
    }
    gid_t now[4] = {};
    groupBack = ::getgroups(4, now) == 1 && now[0] == kCallersGroup;
  });
  t.join();
  ASSERT_TRUE(readableAsGroup);
  ASSERT_TRUE(ranAs);
  EXPECT_FALSE(inRunAs);
  EXPECT_FALSE(inScope);
  EXPECT_TRUE(groupBack);
}
