// srm_bench [--dir D] [--mib N] [--files N] [--rounds N] [--only CASE]   (as root: it makes a loop
// volume)
//
// Erases the same kind of data with ours and with GNU shred at the same number of passes, with the
// same removal (shred --remove=wipe: the name changed, then unlinked), on an ext4 loop volume of
// its own whose image lies under --dir (default /var/tmp, disk-backed). Cases:
//   small   N files of 4-64 KiB (default 1000) in a folder, "EraserTimes" 1, through the shredding
//           engine                      vs  shred -n 1 -z --remove=wipe over the same files, one call
//   level7  the same at "EraserTimes" 7 vs  shred -n 7 -z --remove=wipe
//   large   one file of --mib MiB (default 256): srm -fsvrz  vs  shred -n 1 -z --remove=wipe
// Each round makes fresh data for both, each file's pages dropped from the cache once written, and
// the order alternates between rounds. Every round's ratio (ours / shred; below 1.0 means we are
// faster) is printed, and at the end one line:
//   ratios small=MIN/MEDIAN/MAX level7=MIN/MEDIAN/MAX large=MIN/MEDIAN/MAX
#include "../common/BenchVolume.h"
#include "RemoveFileAndFolder.h"
#include "ResourcePaths.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kSrm = QStringLiteral(ORVELLE_RESOURCES_DIR "/srm");

void die(const std::string& why) {
  std::fprintf(stderr, "srm_bench: %s\n", why.c_str());
  std::exit(1);
}

void writeRandomFile(const std::string& path, uint64_t bytes, std::mt19937_64& gen) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create " + path);
  std::vector<uint64_t> buf(1 << 17);
  uint64_t left = bytes;
  while (left > 0) {
    for (uint64_t& w : buf) w = gen();
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buf.size() * 8));
    if (::write(fd, buf.data(), n) != ssize_t(n)) die("write failed on " + path);
    left -= n;
  }
  if (::fsync(fd) != 0) die("fsync failed");
  // Both start from the disk, not from cached pages.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  const auto t0 = Clock::now();
  p.start(program, args);
  if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit ||
      p.exitCode() != 0)
    die(program.toStdString() + " failed");
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool gone(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0;
}

struct Delegate : RemoveFileAndFolderDelegate {
  QEventLoop loop;
  int fails = 0;
  void haveFailEraser() override { ++fails; }
  void removeObjEnd(const FileObjList&) override { loop.quit(); }
};

double runEngine(const std::string& folder, int eraserTimes) {
  UserDefaults::setEraserTimes(eraserTimes);
  Delegate d;
  RemoveFileAndFolder engine;
  engine.setDelegate(&d);
  const auto t0 = Clock::now();
  engine.beginWithChosenItems({FileObj::listItem(QString::fromStdString(folder), true)});
  // The interface's thread sleeps between reports, as in the application.
  d.loop.exec();
  const double t = std::chrono::duration<double>(Clock::now() - t0).count();
  if (d.fails || !gone(folder)) die("the engine failed on some items");
  return t;
}

std::vector<std::string> makeSmallFiles(const std::string& folder, int count, std::mt19937_64& gen) {
  if (::mkdir(folder.c_str(), 0755) != 0) die("cannot create " + folder);
  std::vector<std::string> files;
  std::uniform_int_distribution<uint64_t> size(4 << 10, 64 << 10);
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/document-%05d.txt", i);
    files.push_back(folder + name);
    writeRandomFile(files.back(), size(gen), gen);
  }
  return files;
}

double runShredOver(const std::vector<std::string>& files, const char* passes, const std::string& folder) {
  QStringList args = {"-n", passes, "-z", "--remove=wipe"};
  for (const std::string& f : files) args.append(QString::fromStdString(f));
  const auto t0 = Clock::now();
  runTool(QStringLiteral("shred"), args);
  if (!folder.empty() && ::rmdir(folder.c_str()) != 0) die("shred left files behind");
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string base = "/var/tmp";
  uint64_t mib = 256;
  int files = 1000;
  int rounds = 5;
  std::string only;  // one case by name, to look at it alone
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--dir") base = argv[i + 1];
    else if (a == "--mib") mib = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--files") files = std::atoi(argv[i + 1]);
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--only") only = argv[i + 1];
    else die("unknown option " + a);
  }
  if (::geteuid() != 0) die("run as root: the data lives on a loop volume of the benchmark's own");
  // The engine reads the level from the user defaults: keep the bench's own.
  QTemporaryDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  if (ResourcePaths::trustedTool(QStringLiteral("srm")).isEmpty()) die("build srm first");

  QTemporaryDir work(QString::fromStdString(base) + "/srm-bench-XXXXXX");
  if (!work.isValid()) die("cannot create a folder under " + base);
  // Room for both sides' data of one case at a time, with slack for the journal.
  const uint64_t volumeMiB = 2 * mib + uint64_t(files) * 2 * 72 / 1024 + 256;
  BenchVolume volume(work.path().toStdString(), "volume", volumeMiB);
  if (!volume.ok()) die(volume.error());
  const std::string dir = volume.path();
  std::mt19937_64 gen(42);
  std::printf("ext4 loop volume of %llu MiB; %d rounds, order alternating; seconds\n",
              static_cast<unsigned long long>(volumeMiB), rounds);

  struct Case {
    const char* key;
    std::function<std::pair<double, double>(bool oursFirst)> round;
  };
  auto smallCase = [&](int times, const char* passes) {
    return [&, times, passes](bool oursFirst) {
      makeSmallFiles(dir + "/engine", files, gen);
      const std::vector<std::string> shredFiles = makeSmallFiles(dir + "/shred", files, gen);
      ::sync();
      double ours = 0, theirs = 0;
      for (int step = 0; step < 2; ++step) {
        if ((step == 0) == oursFirst) ours = runEngine(dir + "/engine", times);
        else theirs = runShredOver(shredFiles, passes, dir + "/shred");
      }
      return std::make_pair(ours, theirs);
    };
  };
  const Case cases[] = {
      {"small", smallCase(1, "1")},
      {"level7", smallCase(7, "7")},
      {"large",
       [&](bool oursFirst) {
         const std::string a = dir + "/large-a.bin", b = dir + "/large-b.bin";
         writeRandomFile(a, mib << 20, gen);
         writeRandomFile(b, mib << 20, gen);
         ::sync();
         double ours = 0, theirs = 0;
         for (int step = 0; step < 2; ++step) {
           if ((step == 0) == oursFirst) ours = runTool(kSrm, {"-fsvrz", QString::fromStdString(a)});
           else theirs = runShredOver({b}, "1", {});
         }
         if (!gone(a) || !gone(b)) die("a large file survived");
         return std::make_pair(ours, theirs);
       }},
  };
  std::string last = "ratios";
  for (const Case& c : cases) {
    if (!only.empty() && only != c.key) continue;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
      const bool oursFirst = r % 2 == 0;
      const auto [ours, theirs] = c.round(oursFirst);
      ratios.push_back(ours / theirs);
      std::printf("%-7s round %d (%s first): ours %.3f  shred %.3f  ratio %.2f\n", c.key, r + 1,
                  oursFirst ? "ours" : "shred", ours, theirs, ours / theirs);
      std::fflush(stdout);
    }
    last += std::string(" ") + c.key + "=" + ratioSpread(ratios);
  }
  std::printf("%s\n", last.c_str());
  return 0;
}
