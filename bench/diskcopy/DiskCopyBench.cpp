// diskcopy_bench [folder] [rounds]: builds three trees in a private folder (default: the temp
// folder) and copies each with the engine and with cp -a, taking turns which goes first, for a
// number of rounds (default 5):
//   small   4000 files of 4 KB in 40 folders
//   large   one file of 256 MB
//   sparse  a 1 GiB file holding 8 MB of data, plus 500 small files and one of 16 MB
// cp -a is timed up to a syncfs of its destination, as the engine waits for its data to reach
// the drive before it reports success. Prints per tree the median times, the median of the
// per-round ratios (engine ÷ cp -a) and the bytes allocated at the destination by each, then
// one line
// "ratios small=R large=R sparse=R allocated_sparse=R".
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
};

struct Measured {
  std::vector<double> engine, cp, ratio;
  qint64 engineBytes = 0, cpBytes = 0;
};
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_NUMERIC, "C");
  QCoreApplication app(argc, argv);
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  QTemporaryDir work(base + "/dcbench-XXXXXX");
  if (!work.isValid()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(base));
    return 1;
  }
  const QString cp = QStandardPaths::findExecutable("cp");

  const Tree trees[] = {{"small", work.path() + "/small"}, {"large", work.path() + "/large"}, {"sparse", work.path() + "/sparse"}};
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
  ::sync();

  Measured m[3];
  for (int round = 0; round < rounds; ++round) {
    for (int t = 0; t < 3; ++t) {
      const QString out = QStringLiteral("%1/out-%2-%3").arg(work.path()).arg(trees[t].name).arg(round);
      QDir().mkpath(out + "/engine");
      QDir().mkpath(out + "/cp");
      double e = 0, c = 0;
      for (int turn = 0; turn < 2; ++turn) {
        ::sync();
        if ((turn + round) % 2 == 0)
          e = engine(trees[t].path, out + "/engine");
        else
          c = cpA(cp, trees[t].path, out + "/cp");
      }
      ::sync();
      m[t].engine.push_back(e);
      m[t].cp.push_back(c);
      m[t].ratio.push_back(e / c);
      m[t].engineBytes = allocatedBelow(out + "/engine");
      m[t].cpBytes = allocatedBelow(out + "/cp");
      QDir(out).removeRecursively();
    }
  }
  double ratios[3];
  for (int t = 0; t < 3; ++t) {
    ratios[t] = median(m[t].ratio);
    std::printf("%-6s engine %7.3f s  cp -a %7.3f s  ratio %.2f  allocated engine %lld cp -a %lld\n", trees[t].name,
                median(m[t].engine), median(m[t].cp), ratios[t], static_cast<long long>(m[t].engineBytes),
                static_cast<long long>(m[t].cpBytes));
  }
  std::printf("ratios small=%.2f large=%.2f sparse=%.2f allocated_sparse=%.2f\n", ratios[0], ratios[1], ratios[2],
              m[2].cpBytes > 0 ? double(m[2].engineBytes) / double(m[2].cpBytes) : 0.0);
  return 0;
}
