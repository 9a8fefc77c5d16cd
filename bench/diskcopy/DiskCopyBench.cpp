// diskcopy_bench [folder]: builds a tree (4000 files of 4 KB in 40 folders, one file of 256 MB)
// in a private folder and copies it with the engine, with cp -a and with rsync -a, three rounds,
// the tools taking turns; prints the best time of each and the ratios.
#include "CommandRunner.h"
#include "DoCopyFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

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
  FileNodePtr n = FileNode::create(src, "tree", true);
  e.doCopyFilesWithArr({n}, dst);
  e.waitForDone();
  return t.nsecsElapsed() / 1e9;
}

double tool(const QString& program, const QStringList& args) {
  QElapsedTimer t;
  t.start();
  const CommandResult r = CommandRunner::run(program, args, {}, -1);
  if (!r.ok) std::fprintf(stderr, "%s\n", qPrintable(r.report()));
  return t.nsecsElapsed() / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir work(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/dcbench-XXXXXX" : QDir::tempPath() + "/dcbench-XXXXXX");
  const QString src = work.path() + "/tree";
  const QByteArray small(4096, 's');
  for (int d = 0; d < 40; ++d) {
    QDir().mkpath(QStringLiteral("%1/d%2").arg(src).arg(d));
    for (int f = 0; f < 100; ++f) {
      QFile file(QStringLiteral("%1/d%2/f%3").arg(src).arg(d).arg(f));
      file.open(QIODevice::WriteOnly);
      file.write(small);
    }
  }
  {
    QFile big(src + "/big.bin");
    big.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, 'b');
    for (int i = 0; i < 256; ++i) big.write(chunk);
  }
  const QString cp = QStandardPaths::findExecutable("cp"), rsync = QStandardPaths::findExecutable("rsync");
  std::map<std::string, double> best;
  auto keep = [&](const char* name, double s) {
    if (!best.count(name) || s < best[name]) best[name] = s;
  };
  for (int round = 0; round < 3; ++round) {
    const QString out = QStringLiteral("%1/out%2").arg(work.path()).arg(round);
    QDir().mkpath(out + "/engine");
    QDir().mkpath(out + "/cp");
    QDir().mkpath(out + "/rsync");
    ::sync();
    keep("engine", engine(src, out + "/engine"));
    ::sync();
    keep("cp -a", tool(cp, {"-a", src, out + "/cp/"}));
    if (!rsync.isEmpty()) {
      ::sync();
      keep("rsync -a", tool(rsync, {"-a", src, out + "/rsync/"}));
    }
    QDir(out).removeRecursively();
  }
  for (const auto& [name, s] : best)
    std::printf("%-9s %7.3f s  (engine / this = %.2f)\n", name.c_str(), s, best["engine"] / s);
  return 0;
}
