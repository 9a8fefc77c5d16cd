#include "CommandRunner.h"
#include "LoopVolume.h"
#include "SrmTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mounts made by this test binary disappear with its process, even when it crashes.
const bool g_private = LoopVolume::privateMounts();

std::string marker(unsigned seed) {
  std::mt19937 gen(seed);
  std::string m(48, '\0');
  for (char& c : m) c = static_cast<char>(gen() & 0xFF);
  return m;
}

bool writeSynced(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string repeat(const std::string& piece, size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += piece;
  s.resize(bytes);
  return s;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// The erased bytes are nowhere on the raw volume afterwards: not in the file's blocks, not in a
// stale copy.
TEST(SrmVolume, ErasedBytesAreAbsentFromTheRawImage) {
  ASSERT_TRUE(g_private);
  QTemporaryDir work;
  const std::string mnt = work.path().toStdString() + "/mnt";
  ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
  const std::string image = work.path().toStdString() + "/volume.img";
  LoopVolume vol(image, mnt);
  ASSERT_TRUE(vol.ok()) << vol.error();

  struct Item {
    std::string name;
    std::string flags;
    std::string marker;
    size_t size;
  } items[] = {
      {"big.bin", "-fsvrz", marker(1), 5u << 20},
      {"small.txt", "-fEvrz", marker(2), 3000},
      {"seven", "-fmvrz", marker(3), 70000},
  };
  ::mkdir((mnt + "/folder").c_str(), 0755);
  const std::string kept = marker(9);
  ASSERT_TRUE(writeSynced(mnt + "/kept", repeat(kept, 8192)));
  for (const Item& it : items) ASSERT_TRUE(writeSynced(mnt + "/folder/" + it.name, repeat(it.marker, it.size)));
  ::sync();
  // The control: before erasure the bytes are on the image.
  for (const Item& it : items) ASSERT_TRUE(fileContains(image, it.marker)) << it.name;

  for (const Item& it : items) {
    const CommandResult r = CommandRunner::run(
        kSrm, {QString::fromStdString(it.flags), QString::fromStdString(mnt + "/folder/" + it.name)}, {}, 120000);
    EXPECT_TRUE(r.ok) << r.report().toStdString();
  }
  const CommandResult r = CommandRunner::run(kSrm, {"-fsvrz", QString::fromStdString(mnt + "/folder")}, {}, 60000);
  EXPECT_TRUE(r.ok) << r.report().toStdString();
  EXPECT_FALSE(exists(mnt + "/folder"));
  ASSERT_TRUE(vol.unmount());
  for (const Item& it : items) EXPECT_FALSE(fileContains(image, it.marker)) << it.name;
  EXPECT_TRUE(fileContains(image, kept));
}

// A file cut short keeps its old bytes past its end, in the rest of its last cluster: srm overwrites
// that cluster whole. On exFAT (through FUSE, as the machine mounts it) a file of 4096 bytes is
// truncated to 100 and read back from the device before srm runs.
TEST(SrmVolume, TheLastClusterIsOverwrittenWhole) {
  ASSERT_TRUE(g_private);
  QTemporaryDir work;
  const std::string mnt = work.path().toStdString() + "/mnt";
  ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
  const std::string image = work.path().toStdString() + "/volume.img";
  LoopVolume vol(image, mnt, 16, LoopVolume::Fs::ExFat);
  ASSERT_TRUE(vol.ok()) << vol.error();
  const std::string m = marker(4);
  ASSERT_TRUE(writeSynced(mnt + "/short", repeat(m, 4096)));
  ASSERT_EQ(::truncate((mnt + "/short").c_str(), 100), 0);
  ASSERT_TRUE(vol.unmount());
  // The control: the bytes past the end are still on the device.
  ASSERT_TRUE(fileContains(image, m));
  ASSERT_TRUE(vol.mount()) << vol.error();
  struct stat st {};
  ASSERT_EQ(::stat((mnt + "/short").c_str(), &st), 0);
  ASSERT_EQ(st.st_size, 100);

  const CommandResult r = CommandRunner::run(kSrm, {"-fsvz", QString::fromStdString(mnt + "/short")}, {}, 60000);
  EXPECT_TRUE(r.ok) << r.report().toStdString();
  EXPECT_FALSE(exists(mnt + "/short"));
  ASSERT_TRUE(vol.unmount());
  EXPECT_FALSE(fileContains(image, m));
}

// A volume mounted inside a folder is never entered: its files survive and srm reports the folder
// it could not empty.
TEST(SrmVolume, StaysOnTheFileSystemItStarts) {
  ASSERT_TRUE(g_private);
  QTemporaryDir work;
  const std::string top = work.path().toStdString() + "/top";
  const std::string mnt = top + "/mounted";
  ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
  LoopVolume vol(work.path().toStdString() + "/volume.img", mnt, 16);
  ASSERT_TRUE(vol.ok()) << vol.error();
  ASSERT_TRUE(writeSynced(mnt + "/precious", "precious"));
  ASSERT_TRUE(writeSynced(top + "/mine", "mine"));

  const CommandResult r = CommandRunner::run(kSrm, {"-fsvrz", QString::fromStdString(top)}, {}, 60000);
  EXPECT_EQ(r.exitCode, 1) << r.report().toStdString();
  EXPECT_TRUE(r.err.contains("another file system")) << r.err.toStdString();
  EXPECT_TRUE(exists(mnt + "/precious"));
  EXPECT_FALSE(exists(top + "/mine"));
}
