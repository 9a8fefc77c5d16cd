// srm_bench [--dir D] [--mib N] [--files N] [--rounds N] [--only CASE]   (as root: it makes a loop
// volume)
//
// Erases the same kind of data with ours and with GNU shred at the same number of passes. shred
// removes a file in one of two ways: --remove=unlink unlinks it at once; --remove=wipe first renames
// it once per character of its name (a 14-character name: 14 renames), then unlinks it. Neither
// flushes the folder (only the default, wipesync, would); ours renames once, unlinks and flushes
// each folder before it reports the run done. The small cases are therefore measured against both,
// unlink being the peer that does least. The scratch folder lies under --dir, else TMPDIR, else
// /var/tmp, on a disk (not tmpfs). Cases (keys of the ratios line):
//   small, small_wipe    N files of 1-64 KiB (default 2000) in a folder, "EraserTimes" 1, through
//                        the shredding engine (srm --batch)  vs  shred -n 1 -z --remove=unlink and
//                        --remove=wipe over the same kind of files, then rmdir
//   level7, level7_wipe  the same at "EraserTimes" 7  vs  shred -n 7 -z
//   srm_r, srm_r_wipe    the same files, srm -rfsz on their folder  vs  shred -n 1 -z, then rmdir
//   large                one file of --mib MiB (default 256): srm -fsvrz  vs  shred -n 1 -z --remove=wipe
//   large_dd             the same srm against its floor: the fastest of dd's ways of writing as many
//                        bytes over the file in two passes, each flushed (conv=notrunc,fdatasync),
//                        then an unlink: through the page cache and with oflag=direct, each at
//                        bs=1M and at srm's own block size. dd writes zeros in both passes: the
//                        floor costs no generator.
// The small cases run on an ext4 loop volume of their own (its image in the scratch folder, read
// and written directly), presented as the disk under it; each side starts on the volume just
// mounted again (its journal written out) with every file's pages dropped and a sample checked
// cold (a round that still finds them cached fails). The large cases run on the scratch folder's
// own file system, where a user's file lives: shred (which writes a file larger than its buffer
// with O_DIRECT, as srm does a large one), srm and dd's ways all meet the file system and the drive
// directly. A loop device between them would put its own queue and the image's file system under
// every way alike and turn dd's page-cache writeback into direct writes of the image: it would
// measure the loop driver, not the tools. Each side starts after a syncfs of that file system, its
// file written out and dropped from the cache.
// Each round makes fresh data for every side; the order alternates between rounds. Every round's
// ratio (ours / peer; below 1.0 means we are faster) is printed, and at the end one line:
//   ratios small=MIN/MEDIAN/MAX small_wipe=… level7=… level7_wipe=… srm_r=… srm_r_wipe=… large=… large_dd=…
// A failed run (a tool's status, a file left behind) fails the benchmark with its reason.
#include "../common/BenchVolume.h"
#include "../common/DiskUnder.h"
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

// srm writes in blocks of this size (3 MiB: a multiple of its patterns' period and of every page
// and sector size); one of the floor's ways writes in the same blocks.
constexpr uint64_t kSrmBlock = uint64_t(3) << 20;

[[noreturn]] void die(const std::string& why) { bench::fail("srm_bench: " + why); }

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) die("cannot sync the file system of " + folder);
  ::close(fd);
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
  if (!p.waitForStarted()) die(program.toStdString() + " did not start");
  p.waitForFinished(-1);
  if (p.exitStatus() != QProcess::NormalExit) die(program.toStdString() + " crashed");
  if (p.exitCode() != 0) die(program.toStdString() + " ended with status " + std::to_string(p.exitCode()));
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

// shred over the files, then their folder removed. remove: "wipe" (each name shortened one
// character at a time, a rename per character, then unlinked) or "unlink" (unlinked at once).
double runShredOver(const std::vector<std::string>& files, const char* passes, const std::string& folder,
                    const char* remove = "wipe") {
  QStringList args = {"-n", passes, "-z", QStringLiteral("--remove=%1").arg(QLatin1String(remove))};
  for (const std::string& f : files) args.append(QString::fromStdString(f));
  const auto t0 = Clock::now();
  runTool(QStringLiteral("shred"), args);
  if (!folder.empty() && ::rmdir(folder.c_str()) != 0) die("shred left files behind");
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Rounds of ours against two peers on the same work, the order turned round every other round
// (ours first, ours last); gives ours ÷ each peer per round.
std::pair<std::vector<double>, std::vector<double>> interleave3(const std::string& key, int rounds,
                                                                const bench::Side& ours, const bench::Side& peerA,
                                                                const bench::Side& peerB,
                                                                const std::function<void(int)>& prepare) {
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    prepare(r);
    const bool oursFirst = r % 2 == 0;
    double to = 0, ta = 0, tb = 0;
    if (oursFirst) {
      to = bench::timedRun(key, r, ours);
      ta = bench::timedRun(key, r, peerA);
      tb = bench::timedRun(key, r, peerB);
    } else {
      tb = bench::timedRun(key, r, peerB);
      ta = bench::timedRun(key, r, peerA);
      to = bench::timedRun(key, r, ours);
    }
    a.push_back(to / ta);
    b.push_back(to / tb);
    std::printf("%s round %d (%s first): %s %.3f s  %s %.3f s  %s %.3f s  ratios %.2f %.2f\n", key.c_str(), r + 1,
                (oursFirst ? ours : peerB).name.c_str(), ours.name.c_str(), to, peerA.name.c_str(), ta,
                peerB.name.c_str(), tb, a.back(), b.back());
    std::fflush(stdout);
  }
  return {a, b};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string base;
  uint64_t mib = 256;
  int files = 2000;
  int rounds = 5;
  std::string only;  // one case by name, to look at it alone
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    if (i + 1 >= argc) die("option " + a + " needs a value");
    if (a == "--dir") base = argv[i + 1];
    else if (a == "--mib") mib = std::max<uint64_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
    else if (a == "--files") files = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--only") only = argv[i + 1];
    else die("unknown option " + a);
  }
  if (base.empty()) base = qEnvironmentVariableIsEmpty("TMPDIR") ? "/var/tmp" : qgetenv("TMPDIR").toStdString();
  if (::geteuid() != 0) die("run as root: the small files live on a loop volume of the benchmark's own");
  const std::string disk = bench::diskUnder(base);
  if (disk.empty()) die(base + " lies on no disk (tmpfs?): give a folder on a disk with --dir or TMPDIR");
  // The engine reads the level from the user defaults: keep the bench's own.
  QTemporaryDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
  if (ResourcePaths::trustedTool(QStringLiteral("srm")).isEmpty()) die("build srm first");

  QTemporaryDir work(QString::fromStdString(base) + "/srm-bench-XXXXXX");
  if (!work.isValid()) die("cannot create a folder under " + base);
  const std::string plain = work.path().toStdString();
  const auto wanted = [&](const char* key) { return only.empty() || only == key; };
  std::printf("%d rounds, order alternating; seconds\n", rounds);

  const QString shred = QStandardPaths::findExecutable(QStringLiteral("shred"));
  const QString dd = QStandardPaths::findExecutable(QStringLiteral("dd"));
  bench::RatiosLine line;
  std::mt19937_64 gen(42);

  if (wanted("small") || wanted("level7") || wanted("srm_r")) {
    // Room for the three sides' files of one case at a time, with slack for the journal.
    const uint64_t volumeMiB = uint64_t(files) * 3 * 72 / 1024 + 256;
    BenchVolume volume(plain, "volume", volumeMiB);
    if (!volume.ok()) die(volume.error());
    const std::string dir = volume.path();
    std::printf("small, level7, srm_r: ext4 loop volume of %llu MiB; %s\n", static_cast<unsigned long long>(volumeMiB),
                volume.note().c_str());
    std::fflush(stdout);
    // Each side starts on a volume at rest: whoever ran first would otherwise pay for writing out
    // the journal that making the data filled.
    const auto rested = [&](const std::string& name, std::function<double()> run) {
      return bench::Side{name, [&volume, run] {
                           if (!volume.remount()) die("the volume at rest: " + volume.error());
                           return run();
                         }};
    };
    std::vector<std::string> unlinkFiles, wipeFiles;
    const auto makeAll = [&](int) {
      makeSmallFiles(dir + "/ours", files, gen);
      unlinkFiles = makeSmallFiles(dir + "/shred-unlink", files, gen);
      wipeFiles = makeSmallFiles(dir + "/shred-wipe", files, gen);
    };
    const auto shredSide = [&](const char* passes, const char* remove, std::vector<std::string>& over,
                               const std::string& folder) {
      return rested(std::string("shred --remove=") + remove,
                    [passes, remove, &over, folder] { return runShredOver(over, passes, folder, remove); });
    };
    struct Small {
      const char* key;
      const char* passes;
      bench::Side ours;
    };
    const Small smallCases[] = {
        {"small", "1", rested("engine", [&] { return runEngine(dir + "/ours", 1); })},
        {"level7", "7", rested("engine", [&] { return runEngine(dir + "/ours", 7); })},
        {"srm_r", "1", rested("srm -r",
                              [&] {
                                const double t = runTool(kSrm, {"-rfsz", QString::fromStdString(dir + "/ours")});
                                if (!gone(dir + "/ours")) die("srm -r left files behind");
                                return t;
                              })},
    };
    for (const Small& c : smallCases) {
      if (!wanted(c.key)) continue;
      if (shred.isEmpty()) {
        line.skip(c.key, "shred is not installed");
        continue;
      }
      const auto [unlinked, wiped] =
          interleave3(c.key, rounds, c.ours, shredSide(c.passes, "unlink", unlinkFiles, dir + "/shred-unlink"),
                      shredSide(c.passes, "wipe", wipeFiles, dir + "/shred-wipe"), makeAll);
      line.add(c.key, unlinked);
      line.add(std::string(c.key) + "_wipe", wiped);
    }
  }

  if (!wanted("large") && !wanted("large_dd")) return line.print();
  std::printf("large, large_dd: files of %llu MiB in %s, on %s itself (no loop device)\n",
              static_cast<unsigned long long>(mib), plain.c_str(), bench::baseName(disk).c_str());
  std::fflush(stdout);
  const std::string ours = plain + "/large-ours.bin", peer = plain + "/large-peer.bin";
  const uint64_t bytes = mib << 20;
  // Each side starts with the file system's writeback done: whoever ran first would otherwise pay
  // for what making the data left to write.
  const auto settled = [&](const std::string& name, std::function<double()> run) {
    return bench::Side{name, [&plain, run] {
                         syncFolder(plain);
                         return run();
                       }};
  };
  const bench::Side srmLarge = settled("srm", [&] {
    const double t = runTool(kSrm, {"-fsvrz", QString::fromStdString(ours)});
    if (!gone(ours)) die("srm left the large file");
    return t;
  });
  if (wanted("large")) {
    const auto makeLarge = [&](int) {
      writeRandomFile(ours, bytes, gen);
      writeRandomFile(peer, bytes, gen);
    };
    if (shred.isEmpty()) line.skip("large", "shred is not installed");
    else
      line.add("large", bench::interleave("large", rounds, srmLarge,
                                          settled("shred", [&] { return runShredOver({peer}, "1", {}); }), makeLarge));
  }
  if (wanted("large_dd")) {
    struct Way {
      std::string name;
      QStringList args;
    };
    const QString srmBs = QStringLiteral("bs=%1").arg(kSrmBlock);
    const QString fdatasync = QStringLiteral("conv=notrunc,fdatasync"), direct = QStringLiteral("oflag=direct");
    const Way ways[] = {
        {"buffered bs=1M", {QStringLiteral("bs=1M"), fdatasync}},
        {"buffered bs=3M", {srmBs, fdatasync}},
        {"direct bs=1M", {QStringLiteral("bs=1M"), direct, fdatasync}},
        {"direct bs=3M", {srmBs, direct, fdatasync}},
    };
    // The floor: every way once, each over a fresh file written out and dropped from the cache
    // (not timed), each pass flushed; the fastest is the round's figure.
    const auto ddFloor = [&] {
      double best = 0;
      std::string each;
      for (const Way& w : ways) {
        writeRandomFile(peer, bytes, gen);
        syncFolder(plain);
        QStringList args = {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + QString::fromStdString(peer),
                            QStringLiteral("iflag=fullblock,count_bytes"), QStringLiteral("count=%1").arg(bytes),
                            QStringLiteral("status=none")};
        args += w.args;
        const auto t0 = Clock::now();
        for (int pass = 0; pass < 2; ++pass) runTool(dd, args);
        if (::unlink(peer.c_str()) != 0) die("cannot remove " + peer);
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        char figure[64];
        std::snprintf(figure, sizeof figure, "%s%s %.3f s", each.empty() ? "" : ", ", w.name.c_str(), t);
        each += figure;
        if (best == 0 || t < best) best = t;
      }
      std::printf("large_dd dd ways: %s; floor %.3f s\n", each.c_str(), best);
      return best;
    };
    if (dd.isEmpty()) line.skip("large_dd", "dd is not installed");
    else
      line.add("large_dd", bench::interleave("large_dd", rounds, srmLarge, {"dd floor", ddFloor},
                                             [&](int) { writeRandomFile(ours, bytes, gen); }));
  }
  return line.print();
}
