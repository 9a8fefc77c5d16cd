// chooser_bench [folder] [files] [rounds]: makes a folder of files (default 100,000) in a private
// folder (default: TMPDIR, else /tmp) and lists it through both choosers, shown on the offscreen
// platform, in rounds (default 5) against `ls -l` of the same folder (which reads and sorts the
// same names and sizes), the order alternating: the disk-copy chooser's list and model, and the
// file chooser of Erase Files and the Duplicate Finder. Prints per round the time from the start
// of the listing to the last row in the model, the time of ls -l, and the longest stall of the GUI
// thread meanwhile (the largest gap between the ticks of a 1 ms timer, less 1 ms); then
//   ratios chooser=MIN/MEDIAN/MAX file_chooser=MIN/MEDIAN/MAX   (chooser ÷ ls -l)
// A round fails the benchmark, with its reason, when the last row does not come within two
// minutes or ls -l fails.
#include "../common/Rounds.h"
#include "FileChooserDialog.h"
#include "FileTreeModel.h"
#include "FolderListModel.h"
#include "ListFileViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setlocale(LC_NUMERIC, "C");
  QApplication app(argc, argv);
  const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
  const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  QTemporaryDir work(base + "/chooserbench-XXXXXX");
  if (!work.isValid()) bench::fail("cannot make a folder in " + base.toStdString());
  const QString folder = work.path() + "/many";
  QDir().mkpath(folder);
  {
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < files; ++i) {
      // Sizes spread so that the listing's order by size is real work.
      const QByteArray name = QByteArray("file-") + QByteArray::number(i);
      const int fd = ::openat(dfd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        if (::ftruncate(fd, off_t((i * 7919) % 100000)) != 0) std::perror("ftruncate");
        ::close(fd);
      }
    }
    ::close(dfd);
  }

  // One round: start() begins the listing, rows() tells how many rows the model holds.
  auto measure = [&](QWidget& shown, QAbstractItemModel* model, const std::function<void()>& start,
                     double* last, double* stall) {
    shown.show();
    QApplication::processEvents();
    QElapsedTimer clock, sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.nsecsElapsed());
      sinceTick.restart();
    });
    *last = -1;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
      if (model->rowCount() == files) *last = clock.nsecsElapsed() / 1e9;
    });
    ticker.start();
    clock.start();
    sinceTick.start();
    start();
    while (*last < 0 && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // A few more ticks: the view's layout after the last insertion counts as a stall too.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    *stall = std::max<double>(0, longest / 1e6 - 1);
  };

  // Each chooser: its name, and one round of it measured.
  struct Chooser {
    const char* name;
    std::function<void(double*, double*)> round;
  };
  const Chooser choosers[] = {
      {"chooser",
       [&](double* last, double* stall) {
         ListFileViewController list;
         measure(list, list.model(), [&] { list.getRootNodeListWithPath(folder); }, last, stall);
       }},
      {"file_chooser",
       [&](double* last, double* stall) {
         FileChooserDialog chooser;
         measure(chooser, chooser.fileModel(), [&] { chooser.setDirectory(folder); }, last, stall);
       }},
  };
  const QString ls = QStandardPaths::findExecutable(QStringLiteral("ls"));
  const bench::Side lsSide{"ls -l", [&] {
                             QProcess p;
                             p.setStandardOutputFile(QProcess::nullDevice());
                             QElapsedTimer t;
                             t.start();
                             p.start(ls, {QStringLiteral("-l"), folder});
                             if (!p.waitForStarted()) bench::fail("ls did not start");
                             p.waitForFinished(-1);
                             const double s = t.nsecsElapsed() / 1e9;
                             if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                               bench::fail("ls -l ended with status " + std::to_string(p.exitCode()));
                             return s;
                           }};
  bench::RatiosLine line;
  for (const Chooser& c : choosers) {
    if (ls.isEmpty()) {
      line.skip(c.name, "ls is not installed");
      continue;
    }
    std::vector<double> stalls;
    const bench::Side ours{c.name, [&] {
                             double last = 0, stall = 0;
                             c.round(&last, &stall);
                             stalls.push_back(stall);
                             if (last < 0)
                               bench::fail(std::string(c.name) + ": the last of " + std::to_string(files) +
                                           " rows did not come within two minutes");
                             return last;
                           }};
    line.add(c.name, bench::interleave(c.name, rounds, ours, lsSide));
    std::printf("%s files=%d longest_stall=%.1f ms (median of %d)\n", c.name, files, median(stalls), rounds);
  }
  return line.print();
}
