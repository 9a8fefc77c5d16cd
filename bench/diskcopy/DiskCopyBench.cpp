// diskcopy_bench [--dir D] [--rounds N] [--files N] [--mib N] [--only CASE] [--tiny]   (as root: it
// makes two loop volumes)
//
// Copies the same trees with the Disk Copy engine and with each peer, cp -a and rsync -a (rsync -aS
// for the sparse tree, so that it too writes holes as holes), on ext4 loop volumes of its own whose
// images lie under --dir (default: TMPDIR, else /var/tmp; on a disk), each presented as that disk:
//   small        --files files (default 20,000) of 1-16 KiB of random bytes in folders of 100
//                                                            within one volume
//   large        one file of --mib MiB (default 2048) of random bytes   within one volume
//   sparse       a 1 GiB file holding 8 MB of data, plus 500 small files and one of 16 MB
//                                                            within one volume
//   cross_small, cross_large  the small and the large tree from one volume to the other, where
//                the kernel copies nothing itself and the data goes through reads and writes
// Each round copies a tree once with the engine and once with the peer, the order alternating
// between rounds; an unmeasured copy precedes each pair, so both sides meet the same memory state,
// and before each copy the source's pages are dropped from the cache, so both read from the drive.
// The peers are timed up to a syncfs of their destination, as the engine waits for its data to
// reach the drive before it reports success. Prints every round's times, ratios (engine ÷ peer)
// and, for sparse, the bytes allocated at the destination by the engine and cp -a; then one line,
// each figure MIN/MEDIAN/MAX over the rounds:
//   ratios small_cp=… small_rsync=… large_cp=… … allocated_sparse=… cross_large_rsync=…
// A copy that fails (the engine's result, a peer's status) fails the benchmark with its reason.
// --tiny: 40 small files, 4 MiB, one round (to see that it runs).
#include "../common/BenchVolume.h"
#include "../common/Rounds.h"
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
#include <sys/stat.h>
#include <cstdio>
#include <unistd.h>
#include <random>
#include <vector>

namespace {
struct Done : DoCopyFilesDelegate {
  bool done = false;
  void copyFilesFinished(const CopyResult&) override { done = true; }
};

[[noreturn]] void die(const std::string& why) { bench::fail("diskcopy_bench: " + why); }

double engine(const QString& src, const QString& dst) {
  DoCopyFiles e;
  Done d;
  e.setDelegate(&d);
  QElapsedTimer t;
  t.start();
  FileNodePtr n = FileNode::create(src, QDir(src).dirName(), true);
  // As the chooser does when it lists the folder: the engine copies only the object that was chosen.
  struct stat st {};
  if (::lstat(QFile::encodeName(src).constData(), &st) != 0) die("cannot look at " + src.toStdString());
  n->setIdentity(st.st_dev, st.st_ino, st.st_mode & S_IFMT);
  e.doCopyFilesWithArr({n}, dst);
  e.waitForDone();
  const double s = t.nsecsElapsed() / 1e9;
  if (!e.result().ok()) die("the engine failed on " + std::to_string(e.result().failed) + " items");
  return s;
}

// cp -a or rsync -a (options) of src into dst.
double peerCopy(const QString& program, const QString& options, const QString& src, const QString& dst) {
  QElapsedTimer t;
  t.start();
  const CommandResult r = CommandRunner::run(program, {options, src, dst + "/"}, {}, -1);
  // The engine reports success only once the data is on the drive: the peer is given the same end.
  const int fd = ::open(QFile::encodeName(dst).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
  const double s = t.nsecsElapsed() / 1e9;
  if (!r.ok) die(r.report().toStdString());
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

// Random bytes: a copy cannot get away with less work than the data asks for.
void writeRandom(const QString& path, qint64 bytes, std::mt19937_64& gen) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  std::vector<uint64_t> chunk(1 << 17);
  for (qint64 done = 0; done < bytes;) {
    for (uint64_t& w : chunk) w = gen();
    const qint64 n = std::min<qint64>(qint64(chunk.size() * 8), bytes - done);
    f.write(reinterpret_cast<const char*>(chunk.data()), n);
    done += n;
  }
}

void smallFiles(const QString& root, int count, int minBytes, int maxBytes, std::mt19937_64& gen) {
  std::uniform_int_distribution<int> size(minBytes, maxBytes);
  for (int i = 0; i < count; ++i) {
    const QString folder = QStringLiteral("%1/d%2").arg(root).arg(i / 100);
    if (i % 100 == 0) QDir().mkpath(folder);
    writeRandom(QStringLiteral("%1/f%2").arg(folder).arg(i), size(gen), gen);
  }
}

struct Tree {
  const char* name;
  QString path;
  QString outRoot;  // where the copies go
  bool sparse = false;
};
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication app(argc, argv);
  QString base = qEnvironmentVariableIsEmpty("TMPDIR") ? QStringLiteral("/var/tmp") : qEnvironmentVariable("TMPDIR");
  int rounds = 5, files = 20000;
  qint64 mib = 2048;
  std::string only;  // one case by name, to look at it alone
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--tiny") {
      rounds = 1;
      files = 40;
      mib = 4;
      continue;
    }
    if (i + 1 >= argc) die("option " + a + " needs a value");
    const char* v = argv[++i];
    if (a == "--dir") base = QString::fromLocal8Bit(v);
    else if (a == "--rounds") rounds = std::max(1, std::atoi(v));
    else if (a == "--files") files = std::max(1, std::atoi(v));
    else if (a == "--mib" || a == "--cross-mib") mib = std::max(1LL, std::atoll(v));
    else if (a == "--only") only = v;
    else die("unknown option " + a);
  }
  if (::geteuid() != 0) die("run as root: the data lives on loop volumes of the benchmark's own");
  QTemporaryDir work(base + "/dcbench-XXXXXX");
  if (!work.isValid()) die("cannot make a folder in " + base.toStdString());
  // The source holds the trees and one within-volume copy at a time; the destination one copy.
  const qint64 smallMiB = qint64(files) * 24 / 1024 + 64;
  BenchVolume source(work.path().toStdString(), "source", uint64_t(2 * mib + 2 * smallMiB + 1024));
  BenchVolume dest(work.path().toStdString(), "dest", uint64_t(mib + smallMiB + 512));
  if (!source.ok() || !dest.ok()) die(source.ok() ? dest.error() : source.error());
  const QString src = QString::fromStdString(source.path()), dst = QString::fromStdString(dest.path());
  std::printf("source: %s\ndestination: %s\n", source.note().c_str(), dest.note().c_str());

  std::mt19937_64 gen(37);
  const Tree trees[] = {{"small", src + "/small", src},
                        {"large", src + "/large", src},
                        {"sparse", src + "/sparse", src, true},
                        {"cross_small", src + "/small", dst},
                        {"cross_large", src + "/large", dst}};
  smallFiles(trees[0].path, files, 1 << 10, 16 << 10, gen);
  QDir().mkpath(trees[1].path);
  writeRandom(trees[1].path + "/big.bin", mib << 20, gen);
  {
    const QString s = trees[2].path;
    QDir().mkpath(s);
    QFile img(s + "/disk.img");
    img.open(QIODevice::WriteOnly);
    img.resize(1LL << 30);
    const QByteArray chunk(1 << 20, 'd');
    for (qint64 at : {0LL, 100LL << 20, 300LL << 20, 301LL << 20, 600LL << 20, 900LL << 20, 1000LL << 20, 1023LL << 20}) {
      img.seek(at);
      img.write(chunk);
    }
    img.close();
    for (int d = 0; d < 5; ++d) {
      QDir().mkpath(QStringLiteral("%1/mix/d%2").arg(s).arg(d));
      for (int f = 0; f < 100; ++f)
        writeFile(QStringLiteral("%1/mix/d%2/f%3").arg(s).arg(d).arg(f), 4096, char('a' + f % 26));
    }
    writeFile(s + "/mix/medium.bin", 16LL << 20, 'm');
  }
  ::sync();
  std::printf("ext4 loop volumes; %d small files of 1-16 KiB, a large file of %lld MiB; %d rounds, order alternating\n",
              files, static_cast<long long>(mib), rounds);
  std::fflush(stdout);

  struct Peer {
    const char* key;
    QString program;
  };
  const Peer peers[] = {{"cp", QStandardPaths::findExecutable("cp")}, {"rsync", QStandardPaths::findExecutable("rsync")}};
  bench::RatiosLine line;
  for (const Tree& tree : trees) {
    if (!only.empty() && only != tree.name) continue;
    for (const Peer& peer : peers) {
      const std::string key = std::string(tree.name) + "_" + peer.key;
      if (peer.program.isEmpty()) {
        line.skip(key, std::string(peer.key) + " is not installed");
        continue;
      }
      std::vector<double> allocated;
      qint64 engineBytes = -1, peerBytes = -1;
      // The sparse tree's copies are judged by the bytes they allocate too, so that a peer that
      // writes the holes as data is seen doing other work; allocated_sparse is against cp.
      const bool countBytes = tree.sparse;
      // rsync writes holes as data unless told; cp finds them by itself.
      const QString options = tree.sparse && std::string(peer.key) == "rsync" ? QStringLiteral("-aS") : QStringLiteral("-a");
      // One copy into a fresh folder of the tree's destination, from the drive; the copy is
      // removed afterwards and the next starts without its writeback.
      const auto copy = [&](bool ours) {
        const QString out = QStringLiteral("%1/out-%2").arg(tree.outRoot, ours ? "engine" : "peer");
        QDir().mkpath(out);
        ::sync();
        dropCache(tree.path);
        const double s = ours ? engine(tree.path, out) : peerCopy(peer.program, options, tree.path, out);
        (ours ? engineBytes : peerBytes) = allocatedBelow(out);
        QDir(out).removeRecursively();
        syncAll(tree.outRoot);
        if (countBytes && engineBytes >= 0 && peerBytes >= 0) {
          std::printf("sparse: allocated engine %lld bytes, %s %s %lld bytes\n", static_cast<long long>(engineBytes),
                      peer.key, qPrintable(options), static_cast<long long>(peerBytes));
          if (engineBytes <= 0 || peerBytes <= 0) die("a copy of the sparse tree allocated nothing");
          if (std::string(peer.key) == "cp") allocated.push_back(double(engineBytes) / double(peerBytes));
        }
        return s;
      };
      const bench::Side ours{"engine", [&] { return copy(true); }};
      const bench::Side theirs{std::string(peer.key) + " " + options.toStdString(), [&] { return copy(false); }};
      // An unmeasured copy first: whichever side came first would otherwise meet the memory that
      // earlier cases filled and pay for reclaiming it.
      const auto warm = [&](int) {
        engineBytes = peerBytes = -1;
        const QString out = tree.outRoot + "/out-warm";
        QDir().mkpath(out);
        peerCopy(peer.program, options, tree.path, out);
        QDir(out).removeRecursively();
        syncAll(tree.outRoot);
      };
      line.add(key, bench::interleave(key, rounds, ours, theirs, warm));
      line.add("allocated_" + std::string(tree.name), allocated);
    }
  }
  return line.print();
}
