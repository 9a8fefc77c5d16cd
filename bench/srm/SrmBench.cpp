// srm_bench [--dir D] [--mib N] [--files N] [--rounds N]
//
// Erases the same data with our srm and with GNU shred at the same number of passes and prints the
// time ratios (ours / shred; below 1.0 means we are faster). Every pass of both is flushed to the
// device. Cases:
//   one large file, 1 random pass + zeros:  srm -fsvrz     vs  shred -n 1 -z -u
//   one large file, 7 passes + zeros:       srm -fmvrz     vs  shred -n 7 -z -u
//   a folder of small files through the shredding engine (one srm per file, "EraserTimes" 1 and 7)
//                                           vs  shred -n 1|7 -z -u over the same files in one call
// The data lives in a fresh folder under --dir (default /var/tmp, which is disk-backed).
#include "RemoveFileAndFolder.h"
#include "ResourcePaths.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
  // Start every run from the disk, not from cached pages.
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
  bool ended = false;
  int fails = 0;
  void haveFailEraser() override { ++fails; }
  void removeObjEnd(const FileObjList&) override { ended = true; }
};

double runEngine(const QString& folder, int eraserTimes) {
  UserDefaults::setEraserTimes(eraserTimes);
  Delegate d;
  RemoveFileAndFolder engine;
  engine.setDelegate(&d);
  const auto t0 = Clock::now();
  engine.beginWithChosenItems({FileObj::listItem(folder, true)});
  while (!d.ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  const double t = std::chrono::duration<double>(Clock::now() - t0).count();
  if (d.fails) die("the engine failed on some items");
  return t;
}

std::vector<std::string> makeSmallFiles(const std::string& folder, int count, std::mt19937_64& gen) {
  if (::mkdir(folder.c_str(), 0755) != 0) die("cannot create " + folder);
  std::vector<std::string> files;
  std::uniform_int_distribution<uint64_t> size(1000, 16000);
  for (int i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/document-%05d.txt", i);
    files.push_back(folder + name);
    writeRandomFile(files.back(), size(gen), gen);
  }
  ::sync();
  return files;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string base = "/var/tmp";
  uint64_t mib = 256;
  int files = 1000;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--dir") base = argv[i + 1];
    else if (a == "--mib") mib = std::strtoull(argv[i + 1], nullptr, 10);
    else if (a == "--files") files = std::atoi(argv[i + 1]);
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else die("unknown option " + a);
  }
  // The engine reads the level from the user defaults: keep the bench's own.
  QTemporaryDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  if (ResourcePaths::trustedTool(QStringLiteral("srm")).isEmpty()) die("build srm first");

  QTemporaryDir work(QString::fromStdString(base) + "/srm-bench-XXXXXX");
  if (!work.isValid()) die("cannot create a folder under " + base);
  const std::string dir = work.path().toStdString();
  std::mt19937_64 gen(42);

  std::printf("data in %s; %d rounds, medians in seconds\n\n", dir.c_str(), rounds);
  std::printf("%-44s %9s %9s %7s\n", "case", "srm", "shred", "ratio");

  struct Level {
    const char* flags;
    const char* shredPasses;
    int eraserTimes;
    const char* label;
  } levels[] = {{"-fsvrz", "1", 1, "1 random + zeros"}, {"-fmvrz", "7", 7, "7 passes + zeros"}};

  for (const Level& l : levels) {
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      const std::string a = dir + "/large-a.bin", b = dir + "/large-b.bin";
      writeRandomFile(a, mib << 20, gen);
      writeRandomFile(b, mib << 20, gen);
      ::sync();
      ours.push_back(runTool(kSrm, {l.flags, QString::fromStdString(a)}));
      theirs.push_back(runTool(QStringLiteral("shred"), {"-n", l.shredPasses, "-z", "-u", QString::fromStdString(b)}));
      if (!gone(a) || !gone(b)) die("a large file survived");
    }
    char label[80];
    std::snprintf(label, sizeof label, "large file %llu MiB, %s", static_cast<unsigned long long>(mib), l.label);
    std::printf("%-44s %9.3f %9.3f %7.2f\n", label, median(ours), median(theirs), median(ours) / median(theirs));
    std::fflush(stdout);
  }

  for (const Level& l : levels) {
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      makeSmallFiles(dir + "/engine", files, gen);
      const std::vector<std::string> shredFiles = makeSmallFiles(dir + "/shred", files, gen);
      ours.push_back(runEngine(QString::fromStdString(dir + "/engine"), l.eraserTimes));
      QStringList args = {"-n", l.shredPasses, "-z", "-u"};
      for (const std::string& f : shredFiles) args.append(QString::fromStdString(f));
      const auto t0 = Clock::now();
      runTool(QStringLiteral("shred"), args);
      if (::rmdir((dir + "/shred").c_str()) != 0) die("shred left files behind");
      theirs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      if (!gone(dir + "/engine")) die("the engine left its folder");
    }
    char label[80];
    std::snprintf(label, sizeof label, "%d small files (engine), %s", files, l.label);
    std::printf("%-44s %9.3f %9.3f %7.2f\n", label, median(ours), median(theirs), median(ours) / median(theirs));
    std::fflush(stdout);
  }
  return 0;
}
