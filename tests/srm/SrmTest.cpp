#include "CommandRunner.h"
#include "SrmCore.h"
#include "SrmTestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using srm::Pass;

namespace {

std::string dirPath(const QTemporaryDir& d) { return d.path().toStdString(); }

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<Pass> planFor(const std::string& cluster) {
  srm::Options o;
  std::vector<std::string> operands;
  std::string error;
  EXPECT_TRUE(srm::parseArguments({cluster, "x"}, o, operands, error)) << error;
  return srm::passPlan(o.level, o.zero);
}

Pass R() { return srm::randomPass(); }
Pass B(unsigned char b) { return srm::bytePass(b); }

}  // namespace

TEST(SrmPlan, FlagClustersGiveTheirPasses) {
  struct Case {
    const char* flags;
    std::vector<Pass> plan;
  } cases[] = {
      {"-fsvrz", {R(), B(0x00)}},
      {"-fEvrz", {B(0xFF), B(0x00), R(), B(0x00)}},
      {"-fmvrz", {B(0xF6), B(0x00), B(0xFF), R(), B(0x00), B(0xFF), R(), B(0x00)}},
      {"-fsv", {R()}},
      {"-Ef", {B(0xFF), B(0x00), R()}},
  };
  for (const Case& c : cases) EXPECT_EQ(planFor(c.flags), c.plan) << c.flags;
}

TEST(SrmPlan, NoLevelLetterIsThe35PassSequence) {
  const std::vector<Pass> plan = planFor("-fvrz");
  ASSERT_EQ(plan.size(), 36u);
  for (int i : {0, 1, 2, 3, 31, 32, 33, 34}) EXPECT_TRUE(plan[size_t(i)].random) << i;
  EXPECT_EQ(plan[4], B(0x55));
  EXPECT_EQ(plan[5], B(0xAA));
  EXPECT_EQ(plan[6], srm::triplePass(0x92, 0x49, 0x24));
  EXPECT_EQ(plan[9], B(0x00));
  EXPECT_EQ(plan[24], B(0xFF));
  EXPECT_EQ(plan[30], srm::triplePass(0xDB, 0x6D, 0xB6));
  EXPECT_EQ(plan[35], B(0x00));
  int randoms = 0;
  for (const Pass& p : plan) randoms += p.random;
  EXPECT_EQ(randoms, 8);
}

TEST(SrmPlan, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"-fsvrz"}, {"-q", "file"}, {"-fsvrz", ""}, {"--"}}) {
    srm::Options o;
    std::vector<std::string> operands;
    std::string error;
    EXPECT_FALSE(srm::parseArguments(args, o, operands, error));
    EXPECT_FALSE(error.empty());
  }
  srm::Options o;
  std::vector<std::string> operands;
  std::string error;
  ASSERT_TRUE(srm::parseArguments({"-fr", "--", "-odd", "b"}, o, operands, error));
  EXPECT_EQ(operands, (std::vector<std::string>{"-odd", "b"}));
  EXPECT_TRUE(o.force && o.recursive && !o.verbose);
}

// Each pass really reaches the file: after every pass the file holds exactly that pass's pattern
// (three-byte patterns in phase from offset 0, across block boundaries), a random pass leaves bytes
// that are neither constant nor the previous pass's.
TEST(SrmOverwrite, EveryPassLandsOnTheFile) {
  QTemporaryDir dir;
  const std::string path = dirPath(dir) + "/data";
  const size_t size = (size_t(3) << 20) + 4097;
  writeFile(path, std::string(size, 'Q'));
  const std::vector<Pass> plan = planFor("-fvrz");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string previous = readFile(path);
  size_t seen = 0;
  std::string error;
  const bool ok = srm::overwrite(fd, size, plan, error, [&](size_t p) {
    ASSERT_EQ(p, seen++);
    const std::string now = readFile(path);
    ASSERT_EQ(now.size(), size);
    const Pass& pass = plan[p];
    if (pass.random) {
      EXPECT_NE(now, previous) << "pass " << p;
      EXPECT_GT(std::set<char>(now.begin(), now.begin() + 4096).size(), 200u) << "pass " << p;
    } else {
      size_t bad = 0;
      for (size_t i = 0; i < size; ++i)
        bad += static_cast<unsigned char>(now[i]) != pass.pattern[i % 3];
      EXPECT_EQ(bad, 0u) << "pass " << p;
    }
    previous = now;
  });
  ::close(fd);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(seen, plan.size());
}

TEST(SrmOverwrite, RandomPassesDifferBetweenPassesAndRuns) {
  srm::Prng a, b;
  std::vector<unsigned char> x(1 << 16), y(1 << 16), z(1 << 16);
  a.fill(x.data(), x.size());
  a.fill(y.data(), y.size());
  b.fill(z.data(), z.size());
  EXPECT_NE(x, y);
  EXPECT_NE(x, z);
  size_t ones = 0;
  for (unsigned char c : x) ones += static_cast<size_t>(__builtin_popcount(c));
  EXPECT_NEAR(double(ones) / (x.size() * 8), 0.5, 0.01);
}

class SrmTool : public ::testing::Test {
 protected:
  CommandResult run(const QStringList& args) { return CommandRunner::run(kSrm, args, {}, 120000); }
  std::string p(const std::string& name) const { return dirPath(dir_) + "/" + name; }
  QString q(const std::string& name) const { return QString::fromStdString(p(name)); }
  QTemporaryDir dir_;
};

// Each pass reaches the disk before the next starts: srm, run with a preloaded library that logs
// its writes ("w") and flushes ("s") of regular files, writes each pass and then flushes it, once:
// large files written directly, small ones through the cache, and every file of a folder. The
// removals of the names reach the disk too: each folder that lost a name is flushed ("d") once, at
// the end, also for a link, which is never opened.
TEST_F(SrmTool, FlushesEveryPassOnce) {
  constexpr size_t kLarge = (size_t(3) << 20) + 100;
  struct Case {
    const char* flags;
    int passes;
    size_t bytes;
    int filesInFolder;  // 0: the operand is the file itself; -1: a link to a file
    int folders;        // the folders that lose a name
  } cases[] = {{"-fsv", 1, kLarge, 0, 1}, {"-fEvz", 4, kLarge, 0, 1},   {"-fmv", 7, kLarge, 0, 1},
               {"-fsvz", 2, 5000, 0, 1},  {"-frsvz", 2, 5000, 3, 2}, {"-frEv", 3, 70000, 2, 2},
               {"-fsvz", 0, 5000, -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << ", files in the folder: " << c.filesInFolder);
    if (c.filesInFolder == 0) {
      writeFile(p("data"), std::string(c.bytes, 'd'));
    } else if (c.filesInFolder < 0) {
      writeFile(p("target"), std::string(c.bytes, 'd'));
      ASSERT_EQ(::symlink(p("target").c_str(), p("data").c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(p("data").c_str(), 0755), 0);
      for (int f = 0; f < c.filesInFolder; ++f) writeFile(p("data/f" + std::to_string(f)), std::string(c.bytes, 'd'));
    }
    ::unlink(p("sync.log").c_str());
    QProcess srm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", ORVELLE_SYNC_LOG_LIB);
    env.insert("ORVELLE_SYNC_LOG", q("sync.log"));
    // A sanitized srm would refuse a library loaded before its runtime.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    srm.setProcessEnvironment(env);
    srm.start(kSrm, {c.flags, q("data")});
    ASSERT_TRUE(srm.waitForFinished(60000)) << c.flags;
    EXPECT_EQ(srm.exitCode(), 0) << c.flags << srm.readAllStandardError().toStdString();
    EXPECT_FALSE(exists(p("data"))) << c.flags;
    // Runs of writes count as one: how many writes a pass takes is srm's own affair.
    std::string order;
    for (char e : readFile(p("sync.log")))
      if (order.empty() || !(e == 'w' && order.back() == 'w')) order += e;
    std::string expected;
    for (int i = 0; i < c.passes * std::max(1, c.filesInFolder); ++i) expected += "ws";
    expected += std::string(size_t(c.folders), 'd');
    EXPECT_EQ(order, expected) << c.flags;
    ::unlink(p("target").c_str());
  }
}

// A script reads the status alone: 0 only when every named file was overwritten and removed.
TEST_F(SrmTool, ExitCodes) {
  writeFile(p("kept"), "keep me");
  ::mkdir(p("folder").c_str(), 0755);
  writeFile(p("folder/inner"), "inner");
  writeFile(p("plain"), "plain");
  writeFile(p("linked"), "linked data");
  ASSERT_EQ(::link(p("linked").c_str(), p("other-name").c_str()), 0);
  ::mkdir(p("holder").c_str(), 0755);
  writeFile(p("holder/linked"), "held data");
  ASSERT_EQ(::link(p("holder/linked").c_str(), p("holder-other").c_str()), 0);
  struct stat st {};
  ASSERT_EQ(::stat(p("kept").c_str(), &st), 0);
  const QString notKept = QString("--same=%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino) + 1);
  struct Case {
    QStringList args;
    int exit;
    const char* said;  // a word of the message, or ""
  } cases[] = {
      {{}, 64, "usage"},
      {{"-fsvrz"}, 64, "usage"},
      {{"-fqvrz", q("kept")}, 64, "usage"},  // unknown letter: nothing touched
      {{"-fsvrz", q("missing")}, 0, ""},     // f: a missing operand is fine
      {{"-svrz", q("missing")}, 1, "missing"},
      {{"-fsvz", q("folder")}, 1, "is a folder"},  // a folder needs r
      {{"-sz", notKept, q("kept")}, 1, "changed"},  // not the object chosen: left alone
      {{"-rsz", q("folder") + "/."}, 1, "refusing"},
      {{"-sz", q("plain")}, 0, ""},
      // Only the name goes, the data stays under the other name: not erased.
      {{"-sz", q("linked")}, 1, "hard links"},
      {{"-rsz", q("holder")}, 1, "hard links"},
  };
  for (const Case& c : cases) {
    const CommandResult r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exit) << r.report().toStdString();
    EXPECT_EQ(r.err.isEmpty(), c.exit == 0) << r.report().toStdString();
    EXPECT_TRUE(r.err.contains(c.said)) << c.said << ": " << r.report().toStdString();
  }
  // The help says what every option does, asked for alone or with others, and touches nothing;
  // a usage error says it too.
  for (const QStringList& args : {QStringList{"--help"}, QStringList{"-fh", q("kept")}}) {
    const CommandResult help = run(args);
    EXPECT_EQ(help.exitCode, 0) << help.report().toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << help.report().toStdString();
    for (const char* option : {"-f ", "-r, -R ", "-v ", "-s ", "-E ", "-m ", "-z ", "--same=DEV:INO ", "--batch ",
                               "--help ", "35 passes"})
      EXPECT_TRUE(help.out.contains(option)) << option << ": " << help.report().toStdString();
  }
  EXPECT_TRUE(run({"-q", q("kept")}).err.contains("-E              three passes"));
  EXPECT_EQ(readFile(p("kept")), "keep me");
  EXPECT_EQ(readFile(p("folder/inner")), "inner");
  EXPECT_FALSE(exists(p("plain")));
  EXPECT_FALSE(exists(p("linked")));
  EXPECT_FALSE(exists(p("holder")));
  EXPECT_EQ(readFile(p("other-name")), "linked data");
  EXPECT_EQ(readFile(p("holder-other")), "held data");
}

TEST_F(SrmTool, RemovesFoldersContentsFirstAndNamesEachObject) {
  ::mkdir(p("top").c_str(), 0755);
  ::mkdir(p("top/sub").c_str(), 0755);
  ::mkdir(p("top/sub/empty").c_str(), 0755);
  writeFile(p("top/a"), std::string(10000, 'a'));
  writeFile(p("top/sub/b"), "b");
  writeFile(p("top/sub/zero"), "");
  writeFile(p("plain"), "plain");
  const CommandResult r = run({"-fsvrz", q("top"), q("plain/")});
  EXPECT_EQ(r.exitCode, 0) << r.report().toStdString();
  EXPECT_FALSE(exists(p("top")));
  EXPECT_FALSE(exists(p("plain")));
  const QStringList lines = QString::fromLocal8Bit(r.out).split('\n', Qt::SkipEmptyParts);
  EXPECT_EQ(lines.size(), 7) << r.out.toStdString();
  EXPECT_TRUE(lines.indexOf(q("top/sub/b")) < lines.indexOf(q("top/sub")));
  EXPECT_TRUE(lines.indexOf(q("top/sub")) < lines.indexOf(q("top")));
  EXPECT_EQ(lines.last(), q("plain"));
}

// Links, FIFOs and other names of a hard-linked file: only the names go, nothing behind them is
// opened or overwritten.
TEST_F(SrmTool, NeverWritesThroughLinksFifosOrOtherHardLinks) {
  QTemporaryDir outside;
  const std::string target = dirPath(outside) + "/target";
  ::mkdir((dirPath(outside) + "/tdir").c_str(), 0755);
  writeFile(dirPath(outside) + "/tdir/inside", "inside");
  writeFile(target, "target data");
  ::mkdir(p("tree").c_str(), 0755);
  ASSERT_EQ(::symlink(target.c_str(), p("tree/filelink").c_str()), 0);
  ASSERT_EQ(::symlink((dirPath(outside) + "/tdir").c_str(), p("tree/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), p("toplink").c_str()), 0);
  ASSERT_EQ(::mkfifo(p("tree/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0644), 0);
  writeFile(p("shared"), "shared data");
  ASSERT_EQ(::link(p("shared").c_str(), p("tree/other-name").c_str()), 0);

  const CommandResult r = run({"-fsvrz", q("toplink"), q("fifo"), q("shared"), q("tree")});
  EXPECT_FALSE(r.timedOut) << "a FIFO was opened";
  EXPECT_EQ(r.exitCode, 1) << r.report().toStdString();  // "shared" was not overwritten
  for (const char* gone : {"toplink", "fifo", "shared", "tree"}) EXPECT_FALSE(exists(p(gone))) << gone;
  EXPECT_EQ(readFile(target), "target data");
  EXPECT_EQ(readFile(dirPath(outside) + "/tdir/inside"), "inside");
  EXPECT_TRUE(r.err.contains("hard links")) << r.err.toStdString();
}

TEST_F(SrmTool, OneOperandFailingStillRemovesTheOthersAndExits1) {
  writeFile(p("a"), "a");
  writeFile(p("b"), "b");
  const CommandResult r = run({"-sz", q("a"), q("nothere"), q("b")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(exists(p("a")));
  EXPECT_FALSE(exists(p("b")));
  EXPECT_TRUE(r.err.contains("nothere"));
}
