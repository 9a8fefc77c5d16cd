// dupscreen scan FOLDER: clicks the Duplicate Finder screen's Scan button, FOLDER chosen in the
// folder dialog, and prints "SHOWN READY": the seconds from the click until the screen shows the
// results (what the user waits for) and until the result tree is loaded; the difference is the
// screen's own fixed pause between the two.
// dupscreen engine FOLDER: the engine alone on a thread of this process, for comparison.
// dupscreen pairs FOLDER COUNT: makes COUNT pairs of copies in FOLDER (a/fileN.dat and
// b/fileN.dat.copy) for dupremove.
// dupscreen remove FOLDER COUNT: makes COUNT pairs of copies in FOLDER, scans it through the
// screen, ticks one copy of every pair and removes them, while a 5 ms timer on the interface
// thread measures the longest gap between its ticks (the longest stall of the interface); the
// interface thread's processor time during the removal is printed too. Exit status 1 when the
// interface stalled for longer than 50 ms, 3 when the removal left a pair doubled or the pairs
// could not be made.
#include "DialogViewController.h"
#include "DuplicateFilesOpt.h"
#include "SameFileDeleteViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <thread>
#include <time.h>

namespace {

bool waitFor(const std::function<bool()>& pred) {
  // Sleeps between events: a busy loop here would take a core from the search it waits for.
  while (!pred()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return true;
}

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double scan(SameFileDeleteViewController& vc, const QString& folder) {
  QElapsedTimer t;
  t.start();
  vc.viewDragAction(folder);
  waitFor([&] { return vc.model()->allTreeNode() != nullptr || vc.bSearchFinished(); });
  const double seconds = t.nsecsElapsed() / 1e9;
  waitFor([&] { return vc.bSearchFinished(); });
  return seconds;
}

// Notes when the screen turns to the results.
struct Shown : SameFileDeleteViewControllerDelegate {
  bool shown = false;
  void changeToDetailView() override { shown = true; }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3 || (args[1] != "scan" && args[1] != "remove" && args[1] != "engine" && args[1] != "pairs")) {
    std::fprintf(stderr, "usage: dupscreen scan|engine FOLDER | dupscreen remove|pairs FOLDER COUNT\n");
    return 2;
  }
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  SameFileDeleteViewController vc;
  vc.services().confirmDeleteAll = [](QWidget*) { return false; };
  const QString folder = args[2];

  if (args[1] == "engine") {
    QElapsedTimer t;
    t.start();
    DuplicateFilesOpt opt;
    std::thread th([&] { opt.beginSearchAtPath(folder, 0); });
    th.join();
    std::printf("%.3f\n", t.nsecsElapsed() / 1e9);
    return 0;
  }
  if (args[1] == "scan") {
    Shown shown;
    vc.setDelegate(&shown);
    vc.services().chooseFolder = [&](QWidget*, const QString&) { return folder; };
    QElapsedTimer t;
    t.start();
    vc.clickScanBtn();
    waitFor([&] { return vc.model()->allTreeNode() != nullptr || shown.shown; });
    const double ready = t.nsecsElapsed() / 1e9;
    waitFor([&] { return shown.shown; });
    std::printf("%.4f %.4f\n", t.nsecsElapsed() / 1e9, ready);
    vc.setDelegate(nullptr);
    return 0;
  }

  const int count = args.size() > 3 ? args[3].toInt() : 10000;
  // remove: a/fileN.dat and b/fileN.dat; pairs: a/fileN.dat and b/fileN.dat.copy (the copies to
  // tick end alike), made and nothing more.
  const bool pairsOnly = args[1] == "pairs";
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    const QByteArray content = QByteArray::number(i).repeated(40);
    for (const char* side : {"/a", "/b"}) {
      QDir().mkpath(folder + side);
      const QString suffix = pairsOnly && side[1] == 'b' ? QStringLiteral(".copy") : QString();
      QFile f(folder + side + QStringLiteral("/file%1.dat").arg(i) + suffix);
      if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return 3;
    }
  }
  if (pairsOnly) return 0;
  const double scanSeconds = scan(vc, folder);
  // The removal is watched on the result page as the user sees it: the outline lays itself out
  // and paints while rows go.
  vc.showPage(2);
  vc.show();
  QApplication::processEvents();
  vc.setAllSelectOrNoSelect();
  const int ticked = vc.model()->tickedCount();

  QElapsedTimer gap;
  qint64 longest = 0;
  QTimer probe;
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    longest = std::max(longest, gap.restart());
  });
  QElapsedTimer total;
  total.start();
  const double cpuBefore = threadCpuSeconds();
  gap.start();
  probe.start();
  vc.deleteFileButtonAction();
  waitFor([&] { return !vc.isRemoving(); });
  probe.stop();
  const double removeSeconds = total.nsecsElapsed() / 1e9;
  const double interfaceCpu = threadCpuSeconds() - cpuBefore;
  int left = 0;
  for (int i = 0; i < count; ++i)
    if (QFile::exists(folder + QStringLiteral("/a/file%1.dat").arg(i)) &&
        QFile::exists(folder + QStringLiteral("/b/file%1.dat").arg(i)))
      ++left;
  std::printf("scan of %d pairs: %.3f s\n", count, scanSeconds);
  std::printf("removed %d ticked files in %.3f s; pairs still doubled: %d\n", ticked, removeSeconds, left);
  // The removal's length follows the file system (unlinks wait on its journal when the machine is
  // busy); the interface thread's own work does not.
  std::printf("interface thread busy during the removal: %.3f s\n", interfaceCpu);
  std::printf("longest interface stall during the removal: %lld ms\n", static_cast<long long>(longest));
  if (left != 0) return 3;
  return longest <= 50 ? 0 : 1;
}
