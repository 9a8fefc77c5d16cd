// history_bench [--runs N] [--lines L] [--files F] [--rounds R] [--folder DIR]: two measures of the
// Erase Files screen on the offscreen platform, in rounds (default 5), each against a peer doing
// the same reading, the order alternating:
//   history_open: a history of N runs (default 100,000) of L lines each (default 10) opened in the
//     history panel, until its list is built; peer: the sqlite3 shell listing the same runs.
//   drop: F files (default 50,000) dropped on the screen, until they are listed; peer: `ls -l` of
//     the folder holding them.
// Prints per round both times, then the medians against their limits:
//   history_open runs=N median=S s (limit 2 s)   drop files=F median=S s (limit 1 s)
//   ratios history_open=MIN/MEDIAN/MAX drop=MIN/MEDIAN/MAX   (ours ÷ peer)
// A round fails the benchmark, with its reason, when a side does not end well or lists fewer
// than it was given.
#include "../common/Rounds.h"
#include "DoDataBase.h"
#include "FileEraserViewController.h"
#include "HistoryViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A history as the program writes it: a caption line and L item lines per run.
void makeHistory(const QString& file, int runs, int lines) {
  sqlite3* db = nullptr;
  if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) bench::fail("cannot make " + file.toStdString());
  sqlite3_exec(db,
               "CREATE TABLE TimeBase (Time TEXT, Type TEXT);"
               "CREATE TABLE BaseTable (Itmes TEXT, ErasureAlgorithm TEXT, Result TEXT, Time TEXT);"
               "BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* run = nullptr;
  sqlite3_stmt* line = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO TimeBase VALUES (?, 'WipeFile')", -1, &run, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO BaseTable VALUES (?, ?, ?, ?)", -1, &line, nullptr);
  const QDateTime start(QDate(2020, 1, 1), QTime(0, 0, 0));
  for (int r = 0; r < runs; ++r) {
    const QByteArray key = DoDataBase::timeKey(start.addSecs(qint64(r) * 60)).toUtf8();
    sqlite3_bind_text(run, 1, key.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_step(run);
    sqlite3_reset(run);
    for (int l = 0; l <= lines; ++l) {
      const QByteArray item = l == 0 ? QByteArray("Items") : "/home/alice/Documents/report-" + QByteArray::number(r) + "-" + QByteArray::number(l) + ".pdf";
      sqlite3_bind_text(line, 1, item.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(line, 2, l == 0 ? "Erasure Standard" : "HMG Infosec Standard 5", -1, SQLITE_STATIC);
      sqlite3_bind_text(line, 3, l == 0 ? "Result" : (l % 7 ? "Erased" : "Failed"), -1, SQLITE_STATIC);
      sqlite3_bind_text(line, 4, key.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_step(line);
      sqlite3_reset(line);
    }
  }
  sqlite3_finalize(run);
  sqlite3_finalize(line);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) bench::fail("cannot fill the history");
  sqlite3_close(db);
}

// Runs a peer program, its output discarded; its seconds.
double runPeer(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!p.waitForStarted()) bench::fail(program.toStdString() + " did not start");
  p.waitForFinished(-1);
  const double s = t.nsecsElapsed() / 1e9;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    bench::fail(program.toStdString() + " ended with status " + std::to_string(p.exitCode()));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setlocale(LC_NUMERIC, "C");
  QApplication app(argc, argv);
  int runs = 100000, lines = 10, files = 50000, rounds = 5;
  QString base = QDir::tempPath();
  for (int i = 1; i + 1 < argc; i += 2) {
    const int v = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--runs")) runs = v;
    else if (!std::strcmp(argv[i], "--lines")) lines = v;
    else if (!std::strcmp(argv[i], "--files")) files = v;
    else if (!std::strcmp(argv[i], "--rounds")) rounds = v;
    else if (!std::strcmp(argv[i], "--folder")) base = QString::fromLocal8Bit(argv[i + 1]);
  }
  QTemporaryDir work(base + "/historybench-XXXXXX");
  if (!work.isValid()) bench::fail("cannot make a folder in " + base.toStdString());
  bench::RatiosLine line;

  // The history.
  const QString history = work.path() + "/DataBase.db";
  makeHistory(history, runs, lines);
  DoDataBase::returnDoDataBase()->setPathForTesting(history);
  const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  std::vector<double> opens;
  if (sqlite.isEmpty()) {
    line.skip("history_open", "sqlite3 is not installed");
  } else {
    const bench::Side ours{"panel", [&] {
                             HistoryViewController panel;
                             panel.show();
                             QElapsedTimer t;
                             t.start();
                             panel.getEraserHistory();
                             QApplication::processEvents();
                             const double s = t.nsecsElapsed() / 1e9;
                             if (panel.historyAllArr().size() != runs)
                               bench::fail("the panel listed " + std::to_string(panel.historyAllArr().size()) + " of " +
                                           std::to_string(runs) + " runs");
                             opens.push_back(s);
                             return s;
                           }};
    const bench::Side peer{"sqlite3", [&] {
                             return runPeer(sqlite, {history, QStringLiteral("SELECT Time FROM TimeBase ORDER BY Time DESC")});
                           }};
    line.add("history_open", bench::interleave("history_open", rounds, ours, peer));
    std::printf("history_open runs=%d lines=%d median=%.3f s (limit 2 s)\n", runs, lines, median(opens));
  }

  // The drop.
  const QString folder = work.path() + "/dropped";
  QDir().mkpath(folder);
  QStringList paths;
  {
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < files; ++i) {
      const QByteArray name = "file-" + QByteArray::number(i) + ".txt";
      const int fd = ::openat(dfd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) bench::fail("cannot make the files to drop");
      ::close(fd);
      paths << folder + "/" + QString::fromLatin1(name);
    }
    ::close(dfd);
  }
  const QString ls = QStandardPaths::findExecutable(QStringLiteral("ls"));
  std::vector<double> drops;
  if (ls.isEmpty()) {
    line.skip("drop", "ls is not installed");
  } else {
    const bench::Side ours{"drop", [&] {
                             FileEraserViewController screen;
                             screen.resize(720, 600);
                             screen.show();
                             QApplication::processEvents();
                             QElapsedTimer t;
                             t.start();
                             screen.viewDragAction(paths);
                             QApplication::processEvents();
                             const double s = t.nsecsElapsed() / 1e9;
                             if (screen.valueArr().size() != files)
                               bench::fail("the screen listed " + std::to_string(screen.valueArr().size()) + " of " +
                                           std::to_string(files) + " files");
                             drops.push_back(s);
                             return s;
                           }};
    const bench::Side peer{"ls -l", [&] { return runPeer(ls, {QStringLiteral("-l"), folder}); }};
    line.add("drop", bench::interleave("drop", rounds, ours, peer));
    std::printf("drop files=%d median=%.3f s (limit 1 s)\n", files, median(drops));
  }
  return line.print();
}
