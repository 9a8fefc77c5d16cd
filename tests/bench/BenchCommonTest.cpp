// The parts every benchmark shares: a failed round ends the benchmark instead of reading as a win
// (Rounds.h and rounds.sh alike), and a loop device presents itself as the disk under its image.
#include "../../bench/common/ColdCache.h"
#include "../../bench/common/DiskUnder.h"
#include "../../bench/common/Rounds.h"
#include "../../tests/common/AttachLoop.h"
#include "../../tests/common/TestScratch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TimeCase {
  const char* name;
  double ours, peer;
};

// A side's time that is not above zero (chooser_bench gave -1 s for a round whose last row never
// came) ends the benchmark with its reason, whichever side gave it and whichever ran first.
TEST(BenchRounds, TimeNotAboveZeroFailsTheBenchmark) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TimeCase cases[] = {{"ours -1", -1, 0.5}, {"ours 0", 0, 0.5}, {"peer -1", 0.5, -1},
                            {"peer 0", 0.5, 0},   {"peer nan", 0.5, nan}};
  for (const TimeCase& c : cases) {
    for (int rounds : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", rounds " + std::to_string(rounds));
      // The bad time comes in the second round, after a good one.
      EXPECT_EXIT(
          {
            int n = 0;
            bench::interleave("k", rounds + 1, {"ours", [&] { return n++ < 2 ? 1.0 : c.ours; }},
                              {"peer", [&] { return n++ < 2 ? 1.0 : c.peer; }});
            std::exit(0);
          },
          testing::ExitedWithCode(1), "k round 2: (ours|peer) gave no time");
    }
  }
}

TEST(BenchRounds, GoodRoundsGiveOursOverPeerInEitherOrder) {
  const std::vector<double> r =
      bench::interleave("k", 2, {"ours", [] { return 1.0; }}, {"peer", [] { return 4.0; }});
  EXPECT_EQ(r, (std::vector<double>{0.25, 0.25}));
}

// Runs bash with rounds.sh sourced and the given lines after it; its status and what it printed.
std::pair<int, std::string> roundsSh(const std::string& lines) {
  const std::string script = "set -euo pipefail; source '" ORVELLE_TEST_DATA "/../../bench/common/rounds.sh'\n" + lines;
  const std::string file = TestScratch::makeDir("rounds") + "/script";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  FILE* p = ::popen(("bash '" + file + "' 2>&1").c_str(), "r");
  std::string out;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), int(buf.size()), p)) out += buf.data();
  const int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct ShCase {
  const char* name;
  const char* peer;   // the body of the peer's function
  const char* reason;  // what the failure says
};

TEST(BenchRoundsSh, FailedOrTimelessRoundFailsTheBenchmark) {
  const ShCase cases[] = {
      {"peer's command fails", "seconds false", "benchmark failed: k round 1: peer"},
      {"peer gives zero", "echo 0.0000", "peer gave no time ('0.0000')"},
      {"peer gives a negative time", "echo -1", "peer gave no time ('-1')"},
      {"peer gives nothing", "true", "peer gave no time ('')"},
  };
  for (const ShCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [status, out] = roundsSh(std::string("ours() { echo 0.5; }\npeer() { ") + c.peer +
                                        "; }\ninterleave k 1 ours peer\necho reached\n");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_EQ(out.find("reached"), std::string::npos) << out;
  }
  const auto [status, out] = roundsSh("ours() { echo 0.5; }\npeer() { echo 2; }\ninterleave k 2 ours peer\n"
                                      "ratios_add k \"${RATIOS[@]}\"\nratios_print\n");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("ratios k=0.25/0.25/0.25"), std::string::npos) << out;
}

class LoopAsDisk : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = TestScratch::makeDir("loop");
    disk_ = bench::diskUnder(dir_);
    if (disk_.empty()) GTEST_SKIP() << dir_ << " lies on no disk";
    image_ = dir_ + "/image";
    const int fd = ::open(image_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
    ::close(fd);
    loopFd_ = attachLoop(image_, LO_FLAGS_DIRECT_IO, &device_);
    ASSERT_GE(loopFd_, 0);
    queue_ = "/sys/block/" + bench::baseName(device_) + "/queue";
  }
  void TearDown() override {
    if (loopFd_ >= 0) {
      ::ioctl(loopFd_, LOOP_CLR_FD, 0);
      ::close(loopFd_);
    }
  }
  std::string dir_, disk_, image_, device_, queue_;
  int loopFd_ = -1;
};

// Whatever the loop device said of itself before, it now says what the disk says, for the
// settings peers and the kernel read; the note names the disk and the values.
TEST_F(LoopAsDisk, TakesTheDisksSettings) {
  const std::string rotational = bench::readSysfs(disk_ + "/queue/rotational");
  const std::string readAhead = bench::readSysfs(disk_ + "/queue/read_ahead_kb");
  ASSERT_TRUE(bench::writeSysfs(queue_ + "/rotational", rotational == "1" ? "0" : "1"));
  ASSERT_TRUE(bench::writeSysfs(queue_ + "/read_ahead_kb", readAhead == "4" ? "8" : "4"));
  const std::string note = bench::presentLoopAsDisk(device_, image_);
  EXPECT_EQ(bench::readSysfs(queue_ + "/rotational"), rotational);
  EXPECT_EQ(bench::readSysfs(queue_ + "/read_ahead_kb"), readAhead);
  EXPECT_EQ(bench::activeScheduler(queue_), bench::activeScheduler(disk_ + "/queue"));
  EXPECT_NE(note.find(bench::baseName(device_) + " presented as " + bench::baseName(disk_) +
                      ": rotational=" + rotational + " read_ahead_kb=" + readAhead),
            std::string::npos)
      << note;
  EXPECT_EQ(note.find("rotational stays"), std::string::npos) << note;
}

TEST_F(LoopAsDisk, ShellHelperTakesTheDisksSettingsToo) {
  const std::string rotational = bench::readSysfs(disk_ + "/queue/rotational");
  ASSERT_TRUE(bench::writeSysfs(queue_ + "/rotational", rotational == "1" ? "0" : "1"));
  const auto [status, out] = roundsSh("loop_as_disk '" + device_ + "' '" + image_ + "'\n");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(bench::readSysfs(queue_ + "/rotational"), rotational);
  EXPECT_NE(out.find(" presented as " + bench::baseName(disk_) + ": rotational=" + rotational), std::string::npos)
      << out;
}

// A cold round starts with no page of the tree cached: makeCold drops what a read left (a file in a
// subfolder too) and says so; a page that cannot be dropped (here locked by this process, as pages
// another mount namespace keeps alive would be) fails it with the file's name.
TEST(ColdCache, DropsEveryFilesPagesAndFailsWhenOneStays) {
  const std::string dir = TestScratch::makeDir("cold");
  if (bench::diskUnder(dir).empty()) GTEST_SKIP() << dir << " lies on no disk: its pages cannot be dropped";
  ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
  const std::string files[] = {dir + "/top", dir + "/sub/inner"};
  const std::string data(256 << 10, 'c');
  for (const std::string& f : files) {
    const int fd = ::open(f.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);
  }
  for (const std::string& f : files) ASSERT_GT(bench::cold::cachedPages(f), 0) << f;
  EXPECT_EQ(bench::makeCold(dir), "");
  for (const std::string& f : files) EXPECT_EQ(bench::cold::cachedPages(f), 0) << f;

  const int fd = ::open(files[1].c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* map = ::mmap(nullptr, data.size(), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  ASSERT_NE(map, MAP_FAILED);
  if (::mlock(map, data.size()) != 0) {
    ::munmap(map, data.size());
    ::close(fd);
    GTEST_SKIP() << "pages cannot be locked here";
  }
  const std::string why = bench::makeCold(dir);
  ::munlock(map, data.size());
  ::munmap(map, data.size());
  ::close(fd);
  EXPECT_NE(why.find(files[1] + " keeps"), std::string::npos) << why;
}

TEST(DiskUnder, MemoryFileSystemHasNoDisk) {
  EXPECT_EQ(bench::diskUnder("/dev/shm"), "");
  EXPECT_EQ(bench::diskUnder("/proc"), "");
}

}  // namespace
