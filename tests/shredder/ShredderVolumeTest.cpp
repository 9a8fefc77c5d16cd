#include "LoopVolume.h"
#include "ShredderTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Mounts made by this test binary disappear with its process, even when it crashes.
const bool g_private = LoopVolume::privateMounts();

bool setAttribute(const std::string& path, int flag, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | flag) : (flags & ~flag);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// An immutable file is released and erased; an append-only file cannot be overwritten, so it
// fails, stays whole, and the folder holding it fails too.
TEST(ShredderVolume, ImmutableIsClearedAppendOnlyFails) {
  ASSERT_TRUE(g_private);
  Scratch s;
  s.folder("mnt");
  LoopVolume vol(s.std("volume.img"), s.std("mnt"), 16);
  ASSERT_TRUE(vol.ok()) << vol.error();
  s.file("mnt/locked", "locked data");
  s.file("mnt/F/appendonly", "append data");
  ASSERT_TRUE(setAttribute(s.std("mnt/locked"), FS_IMMUTABLE_FL, true));
  ASSERT_TRUE(setAttribute(s.std("mnt/F/appendonly"), FS_APPEND_FL, true));

  const Recorder r = runChosen({FileObj::listItem(s.path("mnt/locked"), false),
                                FileObj::listItem(s.path("mnt/F"), true)});
  ASSERT_EQ(r.processed.size(), 3);
  EXPECT_EQ(r.processed[0]->failStr, "Success");
  EXPECT_EQ(r.processed[1]->failStr, "Fail");
  EXPECT_EQ(r.processed[2]->failStr, "Fail");
  EXPECT_EQ(r.fails, 2);
  EXPECT_FALSE(exists(s.path("mnt/locked")));
  EXPECT_EQ(readAll(s.path("mnt/F/appendonly")), "append data");
  setAttribute(s.std("mnt/F/appendonly"), FS_APPEND_FL, false);
}

// A volume mounted inside a chosen folder is never entered: its files survive, the mount point is
// not in the run list, and the chosen folder fails.
TEST(ShredderVolume, ExpansionStaysOnOneFileSystem) {
  ASSERT_TRUE(g_private);
  Scratch s;
  s.folder("top/mounted");
  s.file("top/mine", "mine");
  LoopVolume vol(s.std("volume.img"), s.std("top/mounted"), 16);
  ASSERT_TRUE(vol.ok()) << vol.error();
  s.file("top/mounted/precious", "precious");

  const Recorder r = runChosen({FileObj::listItem(s.path("top"), true)});
  ASSERT_EQ(r.processed.size(), 2);
  EXPECT_EQ(r.processed[0]->url, s.path("top/mine"));
  EXPECT_EQ(r.processed[0]->failStr, "Success");
  EXPECT_EQ(r.processed[1]->failStr, "Fail");
  EXPECT_EQ(readAll(s.path("top/mounted/precious")), "precious");
}
