// chooser_bench [folder] [files] [rounds]: makes a folder of files (default 100,000) in a private
// folder (default: the temp folder) and lists it through both choosers, shown on the offscreen
// platform, a few times each (default 3): the disk-copy chooser's list and model, and the file
// chooser of Erase Files and the Duplicate Finder. Prints per round and as medians the time from
// the start of the listing to the last row in the model, and the longest stall of the GUI thread
// meanwhile (the largest gap between the ticks of a 1 ms timer, less 1 ms).
#include "FileChooserDialog.h"
#include "FileTreeModel.h"
#include "FolderListModel.h"
#include "ListFileViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  QTemporaryDir work(base + "/chooserbench-XXXXXX");
  if (!work.isValid()) return 1;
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
  for (const Chooser& c : choosers) {
    std::vector<double> toLast, stalls;
    for (int round = 0; round < rounds; ++round) {
      double last = 0, stall = 0;
      c.round(&last, &stall);
      std::printf("%s round %d: last row after %.3f s, longest GUI stall %.1f ms\n", c.name, round + 1, last, stall);
      toLast.push_back(last);
      stalls.push_back(stall);
    }
    std::printf("%s files=%d last_row=%.3f s longest_stall=%.1f ms (medians of %d)\n", c.name, files,
                median(toLast), median(stalls), rounds);
  }
  return 0;
}
