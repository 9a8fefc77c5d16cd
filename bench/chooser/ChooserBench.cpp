// chooser_bench [folder] [count]: lists a folder of 100,000 files (or count) through the Disk Copy
// file chooser, as the dialog does, offscreen; prints the time until the last row is in the outline
// and the longest stall of the GUI thread meanwhile (the largest gap between ticks of a 1 ms timer).
#include "ListFileViewController.h"
#include "CustemOutlineView.h"
#include "FileTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir work(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/chooser-XXXXXX" : QDir::tempPath() + "/chooser-XXXXXX");
  const int count = argc > 2 ? std::atoi(argv[2]) : 100000;
  const QString folder = work.path() + "/many";
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    const QByteArray name = QFile::encodeName(QStringLiteral("%1/file-%2").arg(folder).arg(i));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (i % 3) ::ftruncate(fd, i % 5000);
      ::close(fd);
    }
  }

  ListFileViewController list;
  list.resize(700, 500);
  list.show();
  QElapsedTimer clock;
  qint64 lastTick = 0, longest = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (now - lastTick > longest) {
      longest = now - lastTick;
      if (qEnvironmentVariableIsSet("CHOOSER_BENCH_TRACE"))
        std::fprintf(stderr, "stall %.1f ms ending at %.3f s, rows %d\n", double(longest) / 1e6, double(now) / 1e9,
                     list.model()->rowCount());
    }
    lastTick = now;
  });
  double lastRow = -1;
  qint64 insertStart = 0, longestInsert = 0;
  QObject::connect(list.model(), &QAbstractItemModel::rowsAboutToBeInserted, [&] { insertStart = clock.nsecsElapsed(); });
  QObject::connect(list.model(), &QAbstractItemModel::rowsInserted,
                   [&] { longestInsert = std::max(longestInsert, clock.nsecsElapsed() - insertStart); });
  QObject::connect(list.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int, int) {
    if (!parent.isValid() && list.model()->rowCount() == count) lastRow = double(clock.nsecsElapsed()) / 1e9;
  });
  clock.start();
  ticker.start();
  list.getRootNodeListWithPath(folder);
  while (list.isScan() || lastRow < 0) {
    app.processEvents(QEventLoop::AllEvents, 5);
    if (clock.elapsed() > 600000) break;
  }
  ticker.stop();
  std::printf("entries %d  last row %.3f s  longest stall %.1f ms  longest row insertion %.1f ms  rows %d\n", count,
              lastRow, double(longest) / 1e6, double(longestInsert) / 1e6, list.model()->rowCount());
  return lastRow < 0 ? 1 : 0;
}
