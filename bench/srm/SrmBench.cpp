// srm_bench [--dir D] [--mib N] [--files N] [--rounds N] [--only CASE]   (as root: it makes a loop
// volume)
//
// Erases the same kind of data with ours and with GNU shred at the same number of passes, with the
// same removal (shred --remove=wipe: the name changed, then unlinked), on an ext4 loop volume of
// its own whose image lies under --dir (default /var/tmp, disk-backed). Cases:
//   small    N files of 1-64 KiB (default 2000) in a folder, "EraserTimes" 1, through the shredding
//            engine (srm --batch)      vs  shred -n 1 -z --remove=wipe over the same files, one call
//   level7   the same at "EraserTimes" 7 vs  shred -n 7 -z --remove=wipe
//   srm_r    the same files, srm -rfsz on their folder   vs  shred -n 1 -z --remove=wipe, rmdir
//   large    one file of --mib MiB (default 256): srm -fsvrz  vs  shred -n 1 -z --remove=wipe
//   large_dd the same srm against its floor: dd writing as many bytes over the file in two passes,
//            each flushed (oflag=direct conv=notrunc,fdatasync, as srm writes directly and flushes
//            each pass), then an unlink. dd writes zeros in both: the floor costs no generator.
// Each round makes fresh data for both, and each side starts on the volume just mounted again (its
// journal written out, nothing of the data cached); the order alternates between rounds. Every round's ratio (ours / peer; below 1.0 means we are
// faster) is printed, and at the end one line:
//   ratios small=MIN/MEDIAN/MAX level7=… srm_r=… large=… large_dd=…
#include "../common/BenchVolume.h"
#include "../common/Rounds.h"
#include "RemoveFileAndFolder.h"
#include "ResourcePaths.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
  std::uniform_int_distribution<uint64_t> size(1 << 10, 64 << 10);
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
  int files = 2000;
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

  const QString shred = QStandardPaths::findExecutable(QStringLiteral("shred"));
  const QString dd = QStandardPaths::findExecutable(QStringLiteral("dd"));
  const auto wanted = [&](const char* key) { return only.empty() || only == key; };
  // Each side starts on a volume at rest: whoever ran first would otherwise pay for writing out
  // the journal that making the data filled.
  const auto rested = [&](const std::string& name, std::function<double()> run) {
    return bench::Side{name, [&volume, run] {
                         if (!volume.remount()) die("cannot mount the volume again");
                         return run();
                       }};
  };
  bench::RatiosLine line;
  std::vector<std::string> shredFiles;
  const auto makeBoth = [&](const std::string& ours) {
    return [&, ours](int) {
      makeSmallFiles(dir + "/" + ours, files, gen);
      shredFiles = makeSmallFiles(dir + "/shred", files, gen);
    };
  };
  const bench::Side shredSmall1 = rested("shred", [&] { return runShredOver(shredFiles, "1", dir + "/shred"); });
  struct Small {
    const char* key;
    bench::Side ours, peer;
  };
  const Small smallCases[] = {
      {"small", rested("engine", [&] { return runEngine(dir + "/ours", 1); }), shredSmall1},
      {"level7", rested("engine", [&] { return runEngine(dir + "/ours", 7); }),
       rested("shred", [&] { return runShredOver(shredFiles, "7", dir + "/shred"); })},
      {"srm_r", rested("srm -r",
                       [&] {
                         const double t = runTool(kSrm, {"-rfsz", QString::fromStdString(dir + "/ours")});
                         if (!gone(dir + "/ours")) die("srm -r left files behind");
                         return t;
                       }),
       shredSmall1},
  };
  for (const Small& c : smallCases) {
    if (!wanted(c.key)) continue;
    if (shred.isEmpty()) line.skip(c.key, "shred is not installed");
    else line.add(c.key, bench::interleave(c.key, rounds, c.ours, c.peer, makeBoth("ours")));
  }

  const std::string ours = dir + "/large-ours.bin", peer = dir + "/large-peer.bin";
  const auto makeLarge = [&](int) {
    writeRandomFile(ours, mib << 20, gen);
    writeRandomFile(peer, mib << 20, gen);
  };
  const bench::Side srmLarge = rested("srm", [&] {
    const double t = runTool(kSrm, {"-fsvrz", QString::fromStdString(ours)});
    if (!gone(ours)) die("srm left the large file");
    return t;
  });
  if (wanted("large")) {
    if (shred.isEmpty()) line.skip("large", "shred is not installed");
    else
      line.add("large", bench::interleave("large", rounds, srmLarge,
                                          rested("shred", [&] { return runShredOver({peer}, "1", {}); }), makeLarge));
  }
  if (wanted("large_dd")) {
    const auto ddFloor = [&] {
      const QString of = QStringLiteral("of=") + QString::fromStdString(peer);
      const QString count = QStringLiteral("count=%1").arg(mib);
      const auto t0 = Clock::now();
      for (int pass = 0; pass < 2; ++pass)
        runTool(dd, {QStringLiteral("if=/dev/zero"), of, QStringLiteral("bs=1M"), count, QStringLiteral("iflag=fullblock"),
                     QStringLiteral("oflag=direct"), QStringLiteral("conv=notrunc,fdatasync"),
                     QStringLiteral("status=none")});
      if (::unlink(peer.c_str()) != 0) die("cannot remove " + peer);
      return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    if (dd.isEmpty()) line.skip("large_dd", "dd is not installed");
    else line.add("large_dd", bench::interleave("large_dd", rounds, srmLarge, rested("dd", ddFloor), makeLarge));
  }
  return line.print();
}
