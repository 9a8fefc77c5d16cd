// diskcopy_bench [--dir D] [--rounds N] [--cross-mib N] [--only CASE]   (as root: it makes two loop
// volumes)
//
// Copies the same trees with the Disk Copy engine and with cp -a, taking turns which goes first, on
// ext4 loop volumes of its own whose images lie under --dir (default /var/tmp, disk-backed):
//   small        4000 files of 4 KB in 40 folders            within one volume
//   large        one file of 256 MB                          within one volume
//   sparse       a 1 GiB file holding 8 MB of data, plus 500 small files and one of 16 MB
//                                                            within one volume
//   cross_large  one file of --cross-mib MiB (default 2048)  from one volume to the other, where the
//                kernel copies nothing itself and the data goes through reads and writes
// Each pair is preceded by an unmeasured copy, so both sides meet the same memory state, and before
// each copy the source's pages are dropped from the cache, so both read from the drive.
// cp -a is timed up to a syncfs of its destination, as the engine waits for its data to reach the
// drive before it reports success. Prints every round's times (with the processor time of each),
// ratios (engine ÷ cp -a) and the bytes allocated at the destination by each, then one line, each figure MIN/MEDIAN/MAX over the rounds:
// "ratios small=… large=… sparse=… allocated_sparse=… cross_large=…".
#include "../common/BenchVolume.h"
#include "CommandRunner.h"
#include "DoCopyFiles.h"
#include "TreeWalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <fcntl.h>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
struct Done : DoCopyFilesDelegate {
  bool done = false;
  void copyFilesFinished(const CopyResult&) override { done = true; }
};

double engine(const QString& src, const QString& dst) {
  DoCopyFiles e;
  Done d;
  e.setDelegate(&d);
  QElapsedTimer t;
  t.start();
  FileNodePtr n = FileNode::create(src, QDir(src).dirName(), true);
  e.doCopyFilesWithArr({n}, dst);
  e.waitForDone();
  const double s = t.nsecsElapsed() / 1e9;
  if (!e.result().ok()) std::fprintf(stderr, "engine: %d items failed\n", e.result().failed);
  return s;
}

double cpA(const QString& cp, const QString& src, const QString& dst) {
  QElapsedTimer t;
  t.start();
  const CommandResult r = CommandRunner::run(cp, {"-a", src, dst + "/"}, {}, -1);
  // The engine reports success only once the data is on the drive: cp -a is given the same end.
  const int fd = ::open(QFile::encodeName(dst).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
  const double s = t.nsecsElapsed() / 1e9;
  if (!r.ok) std::fprintf(stderr, "%s\n", qPrintable(r.report()));
  return s;
}

qint64 allocatedBelow(const QString& path) {
  qint64 total = 0;
  TreeWalk::walk(QFile::encodeName(path).toStdString(), TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    total += qint64(e.st.st_blocks) * 512;
    return TreeWalk::Action::Continue;
  });
  return total;
}

// Drops the tree's pages from the cache, so the next copy reads it from the drive.
void dropCache(const QString& path) {
  TreeWalk::walk(QFile::encodeName(path).toStdString(), TreeWalk::Options{}, [&](const TreeWalk::Entry& e, bool) {
    if (S_ISREG(e.st.st_mode)) {
      const int fd = ::open(e.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
      }
    }
    return TreeWalk::Action::Continue;
  });
}

// Processor seconds (user + system) of this process or of its waited-for children.
double cpuSeconds(int who) {
  rusage u {};
  ::getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void syncAll(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

void writeFile(const QString& path, qint64 bytes, char fill) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  const QByteArray chunk(int(std::min<qint64>(bytes, 1 << 20)), fill);
  for (qint64 done = 0; done < bytes; done += chunk.size()) f.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done));
}

void smallFiles(const QString& root, int folders, int perFolder) {
  for (int d = 0; d < folders; ++d) {
    QDir().mkpath(QStringLiteral("%1/d%2").arg(root).arg(d));
    for (int f = 0; f < perFolder; ++f) writeFile(QStringLiteral("%1/d%2/f%3").arg(root).arg(d).arg(f), 4096, char('a' + f % 26));
  }
}

struct Tree {
  const char* name;
  QString path;
  QString outRoot;  // where the copies go
};

struct Measured {
  std::vector<double> ratio, allocated;
};

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "diskcopy_bench: %s\n", why.c_str());
  std::exit(1);
}
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication app(argc, argv);
  QString base = QStringLiteral("/var/tmp");
  int rounds = 5;
  qint64 crossMiB = 2048;
  std::string only;  // one case by name, to look at it alone
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--dir") base = QString::fromLocal8Bit(argv[i + 1]);
    else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--cross-mib") crossMiB = std::max(1LL, std::atoll(argv[i + 1]));
    else if (a == "--only") only = argv[i + 1];
    else die("unknown option " + a);
  }
  if (::geteuid() != 0) die("run as root: the data lives on loop volumes of the benchmark's own");
  QTemporaryDir work(base + "/dcbench-XXXXXX");
  if (!work.isValid()) die("cannot make a folder in " + base.toStdString());
  const QString cp = QStandardPaths::findExecutable("cp");
  // The source holds the trees, one tree's two copies at a time, and the cross-volume file; the
  // destination one copy of that file at a time.
  BenchVolume source(work.path().toStdString(), "source", uint64_t(crossMiB) + 1536);
  BenchVolume dest(work.path().toStdString(), "dest", uint64_t(crossMiB) + 512);
  if (!source.ok() || !dest.ok()) die(source.ok() ? dest.error() : source.error());
  const QString src = QString::fromStdString(source.path()), dst = QString::fromStdString(dest.path());

  const Tree trees[] = {{"small", src + "/small", src},
                        {"large", src + "/large", src},
                        {"sparse", src + "/sparse", src},
                        {"cross_large", src + "/cross", dst}};
  smallFiles(trees[0].path, 40, 100);
  QDir().mkpath(trees[1].path);
  writeFile(trees[1].path + "/big.bin", 256LL << 20, 'b');
  {
    const QString s = trees[2].path;
    QDir().mkpath(s);
    QFile img(s + "/disk.img");
    img.open(QIODevice::WriteOnly);
    img.resize(1LL << 30);
    const QByteArray mib(1 << 20, 'd');
    for (qint64 at : {0LL, 100LL << 20, 300LL << 20, 301LL << 20, 600LL << 20, 900LL << 20, 1000LL << 20, 1023LL << 20}) {
      img.seek(at);
      img.write(mib);
    }
    img.close();
    smallFiles(s + "/mix", 5, 100);
    writeFile(s + "/mix/medium.bin", 16LL << 20, 'm');
  }
  QDir().mkpath(trees[3].path);
  writeFile(trees[3].path + "/big.bin", crossMiB << 20, 'x');
  ::sync();
  std::printf("ext4 loop volumes; %d rounds, order alternating; seconds\n", rounds);

  Measured m[4];
  for (int round = 0; round < rounds; ++round) {
    for (int t = 0; t < 4; ++t) {
      if (!only.empty() && only != trees[t].name) continue;
      double e = 0, c = 0, eCpu = 0, cCpu = 0;
      qint64 engineBytes = 0, cpBytes = 0;
      {
        // An unmeasured copy first: whichever side came first would otherwise meet the memory
        // that earlier cases filled and pay for reclaiming it.
        const QString warm = trees[t].outRoot + "/out-warm";
        QDir().mkpath(warm);
        cpA(cp, trees[t].path, warm);
        QDir(warm).removeRecursively();
        syncAll(trees[t].outRoot);
      }
      for (int turn = 0; turn < 2; ++turn) {
        const bool ours = (turn + round) % 2 == 0;
        const QString out = QStringLiteral("%1/out-%2").arg(trees[t].outRoot, ours ? "engine" : "cp");
        QDir().mkpath(out);
        ::sync();
        dropCache(trees[t].path);
        const double cpu0 = cpuSeconds(ours ? RUSAGE_SELF : RUSAGE_CHILDREN);
        if (ours) e = engine(trees[t].path, out);
        else c = cpA(cp, trees[t].path, out);
        (ours ? eCpu : cCpu) = cpuSeconds(ours ? RUSAGE_SELF : RUSAGE_CHILDREN) - cpu0;
        (ours ? engineBytes : cpBytes) = allocatedBelow(out);
        // One copy at a time on the destination, and the next starts without the last one's
        // writeback.
        QDir(out).removeRecursively();
        syncAll(trees[t].outRoot);
      }
      m[t].ratio.push_back(e / c);
      m[t].allocated.push_back(cpBytes > 0 ? double(engineBytes) / double(cpBytes) : 0.0);
      std::printf("%-11s round %d (%s first): engine %7.3f (cpu %.3f)  cp -a %7.3f (cpu %.3f)  ratio %.2f  allocated engine %lld cp -a %lld\n",
                  trees[t].name, round + 1, round % 2 == 0 ? "engine" : "cp -a", e, eCpu, c, cCpu, e / c,
                  static_cast<long long>(engineBytes), static_cast<long long>(cpBytes));
      std::fflush(stdout);
    }
  }
  std::printf("ratios small=%s large=%s sparse=%s allocated_sparse=%s cross_large=%s\n", ratioSpread(m[0].ratio).c_str(),
              ratioSpread(m[1].ratio).c_str(), ratioSpread(m[2].ratio).c_str(), ratioSpread(m[2].allocated).c_str(),
              ratioSpread(m[3].ratio).c_str());
  return 0;
}
