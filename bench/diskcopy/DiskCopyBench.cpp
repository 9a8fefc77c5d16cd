// diskcopy_bench [folder]: the disk-copy engine against cp -a on three trees built in a private
// folder: many small files (4000 of 4 KB in 40 folders), one large file (256 MB), and a large
// sparse file (1 GiB holding 3 MB of data) with a mix of small and middle-sized files. Seven
// rounds per tree, the tools taking turns; medians of the wall time and the bytes allocated at the
// destination. The engine flushes the destination before it reports success, so cp -a is timed
// together with a flush of its destination (sync -f) for the ratios; its time alone is shown too.
// The last line: "ratios small=R large=R sparse=R allocated_sparse=R" (engine ÷ cp -a).
#include "CommandRunner.h"
#include "DoCopyFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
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
  FileNodePtr n = FileNode::create(src, QFileInfo(src).fileName(), true);
  e.doCopyFilesWithArr({n}, dst);
  e.waitForDone();
  return double(t.nsecsElapsed()) / 1e9;
}

double tool(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  const CommandResult r = CommandRunner::run(program, args, {}, -1);
  if (!r.ok) std::fprintf(stderr, "%s\n", qPrintable(r.report()));
  return double(t.nsecsElapsed()) / 1e9;
}

qint64 allocated(const QString& root) {
  qint64 total = 0;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0) total += qint64(st.st_blocks) * 512;
  }
  return total;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void writeFile(const QString& path, qint64 bytes, char fill) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  const QByteArray chunk(int(std::min<qint64>(bytes, 1 << 20)), fill);
  for (qint64 done = 0; done < bytes; done += chunk.size()) f.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done));
}

void buildSmall(const QString& root) {
  for (int d = 0; d < 40; ++d) {
    QDir().mkpath(QStringLiteral("%1/d%2").arg(root).arg(d));
    for (int f = 0; f < 100; ++f) writeFile(QStringLiteral("%1/d%2/f%3").arg(root).arg(d).arg(f), 4096, 's');
  }
}

void buildLarge(const QString& root) {
  QDir().mkpath(root);
  writeFile(root + "/big.bin", 256LL << 20, 'b');
}

void buildSparse(const QString& root) {
  QDir().mkpath(root + "/mix");
  QFile f(root + "/disk.img");
  f.open(QIODevice::WriteOnly);
  const QByteArray chunk(1 << 20, 'd');
  const qint64 gib = 1LL << 30;
  for (const qint64 at : {qint64(0), gib / 2, gib - (1 << 20)}) {
    f.seek(at);
    f.write(chunk);
  }
  f.close();
  for (int i = 0; i < 200; ++i) writeFile(QStringLiteral("%1/mix/m%2").arg(root).arg(i), 2000 + i * 37, 'm');
  writeFile(root + "/mix/middle.bin", 8LL << 20, 'x');
}

struct Row {
  double engine, cp, cpFlushed;
  qint64 engineBytes, cpBytes;
};

Row measure(const QString& work, const QString& src, const QString& cp, const QString& sync) {
  std::vector<double> e, c, cf;
  std::vector<double> eb, cb;
  for (int round = 0; round < 7; ++round) {
    const QString out = QStringLiteral("%1/out%2").arg(work).arg(round);
    QDir().mkpath(out + "/engine");
    QDir().mkpath(out + "/cp");
    ::sync();
    const auto runEngine = [&] {
      e.push_back(engine(src, out + "/engine"));
      eb.push_back(double(allocated(out + "/engine")));
    };
    const auto runCp = [&] {
      const double copied = tool(cp, {"-a", src, out + "/cp/"});
      const double flushed = sync.isEmpty() ? 0 : tool(sync, {"-f", out + "/cp"});
      c.push_back(copied);
      cf.push_back(copied + flushed);
      cb.push_back(double(allocated(out + "/cp")));
    };
    if (round % 2 == 0) {
      runEngine();
      ::sync();
      runCp();
    } else {
      runCp();
      ::sync();
      runEngine();
    }
    QDir(out).removeRecursively();
  }
  return {median(e), median(c), median(cf), qint64(median(eb)), qint64(median(cb))};
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir work(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/dcbench-XXXXXX" : QDir::tempPath() + "/dcbench-XXXXXX");
  const QString cp = QStandardPaths::findExecutable("cp"), sync = QStandardPaths::findExecutable("sync");
  struct Tree {
    const char* name;
    void (*build)(const QString&);
  } trees[] = {{"small", buildSmall}, {"large", buildLarge}, {"sparse", buildSparse}};
  double ratios[3] = {0, 0, 0};
  double allocatedSparse = 0;
  for (int i = 0; i < 3; ++i) {
    const QString src = work.path() + "/" + trees[i].name;
    trees[i].build(src);
    const Row r = measure(work.path(), src, cp, sync);
    ratios[i] = r.cpFlushed > 0 ? r.engine / r.cpFlushed : 0;
    std::printf("%-6s engine %7.3f s  cp -a %7.3f s  cp -a + sync -f %7.3f s  allocated engine %lld  cp -a %lld\n",
                trees[i].name, r.engine, r.cp, r.cpFlushed, static_cast<long long>(r.engineBytes),
                static_cast<long long>(r.cpBytes));
    if (i == 2) allocatedSparse = r.cpBytes > 0 ? double(r.engineBytes) / double(r.cpBytes) : 0;
    QDir(src).removeRecursively();
  }
  std::printf("ratios small=%.2f large=%.2f sparse=%.2f allocated_sparse=%.2f\n", ratios[0], ratios[1], ratios[2],
              allocatedSparse);
  return 0;
}
