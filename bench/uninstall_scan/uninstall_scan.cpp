// uninstall_scan [--home DIR] [--rounds N] [--related NAME] [--sheet]
// Without --related: one line per application (kind, id, version, size in bytes, name, path,
// tab-separated), the time of this first listing and of a second (warm) one, then N rounds
// (default 5) of a fresh process of ours making the list against a fresh `dpkg-query -S` over the
// same desktop entries (the system's entries the list resolves, those dpkg knows: dpkg-query ends
// with status 1 over a path no package holds), the order alternating, and
//   ratios cold=MIN/MEDIAN/MAX
// of ours ÷ dpkg-query. --once: the list alone, its length printed (what each round runs). With --related: the related files of the application with that name or id, one
// path per line, in search order, then the times of the list and of the search. With --sheet: the
// time from the click to the sheet's content when every listed application is ticked (one dry
// run of the package manager for all packages, the related-file searches side by side).
#include "../common/Rounds.h"
#include "../common/TabField.h"
#include "AMAppItem.h"
#include "DpkgDatabase.h"
#include "RelatedAppFilesScanner.h"
#include "UninstallCatalog.h"
#include "UninstallLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace {

const char* kindName(AppKind kind) {
  switch (kind) {
    case AppKind::DebianPackage: return "package";
    case AppKind::Flatpak: return "flatpak";
    case AppKind::Standalone: return "standalone";
    case AppKind::Bundle: return "bundle";
    case AppKind::File: return "file";
    case AppKind::Shortcut: return "shortcut";
  }
  return "file";
}

struct RunResult {
  double seconds = 0;
  int status = -1;
};

// One run, timed, with its exit status; a run that does not start or crashes fails the benchmark.
RunResult runOnce(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  p.start(program, arguments);
  if (!p.waitForStarted()) bench::fail(program.toStdString() + " did not start");
  p.waitForFinished(-1);
  RunResult r;
  r.seconds = double(t.nsecsElapsed()) / 1e9;
  if (p.exitStatus() != QProcess::NormalExit) bench::fail(program.toStdString() + " crashed");
  r.status = p.exitCode();
  return r;
}

// The package database as dpkg leaves it after each change: it adds and drops file lists in
// info/, journals status changes in updates/ and rewrites status. Equal stamps: nothing changed.
struct DbStamp {
  std::vector<std::tuple<dev_t, ino_t, off_t, long long>> parts;
  bool operator==(const DbStamp&) const = default;
};

DbStamp dbStamp() {
  DbStamp s;
  for (const char* p : {"/var/lib/dpkg/status", "/var/lib/dpkg/info", "/var/lib/dpkg/updates"}) {
    struct stat st {};
    if (::stat(p, &st) != 0) {
      s.parts.emplace_back(0, 0, -1, 0);
      continue;
    }
    s.parts.emplace_back(st.st_dev, st.st_ino, st.st_size,
                         static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString home;
  QString related;
  bool sheet = false;
  bool once = false;
  int rounds = 5;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
      home = args[++i];
    } else if (args[i] == QLatin1String("--once")) {
      once = true;
    } else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
      rounds = std::max(1, args[++i].toInt());
    } else if (args[i] == QLatin1String("--sheet")) {
      sheet = true;
    } else if (args[i] == QLatin1String("--related") && i + 1 < args.size()) {
      related = args[++i];
    } else {
      std::fprintf(stderr, "usage: uninstall_scan [--home DIR] [--rounds N] [--once | --related NAME | --sheet]\n");
      return 2;
    }
  }
  if (!home.isEmpty()) UninstallLocations::setForTesting(UninstallLocations::forHome(home));

  QElapsedTimer timer;
  timer.start();
  if (qEnvironmentVariableIsSet("UNINSTALL_SCAN_DB")) {
    DpkgDatabase::shared();
    std::fprintf(stderr, "database %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);
  }
  const QList<AMAppItemPtr> apps = UninstallCatalog::applications();
  const double listMs = double(timer.nsecsElapsed()) / 1e6;
  if (once) {
    std::printf("%lld applications\n", static_cast<long long>(apps.size()));
    return 0;
  }

  if (sheet) {
    timer.restart();
    const QList<AMAppGroup> groups = RelatedAppFilesScanner::relatedFilesToApplications(apps);
    qsizetype items = 0, packages = 0;
    for (const AMAppGroup& g : groups) {
      items += g.size();
      for (const auto& i : g) packages += i->kind == AppKind::DebianPackage ? 1 : 0;
    }
    std::printf("sheet for %lld ticked applications (%lld packages, %lld items): %.1f ms\n",
                static_cast<long long>(apps.size()), static_cast<long long>(packages), static_cast<long long>(items),
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
  }
  if (related.isEmpty()) {
    for (const auto& a : apps)
      std::printf("%s\t%s\t%s\t%llu\t%s\t%s\n", kindName(a->kind), tabField(a->bundleID).constData(),
                  tabField(a->bundleVersion).constData(), static_cast<unsigned long long>(a->sizeBytes),
                  tabField(a->name).constData(), tabField(a->path).constData());
    // The warm list: the same listing again, as Refresh does.
    timer.restart();
    UninstallCatalog::applications();
    const double warmMs = double(timer.nsecsElapsed()) / 1e6;
    // dpkg-query -S over the desktop entries of the system's application folders.
    QStringList entries;
    const UninstallLocations locations = UninstallLocations::current();
    for (const QString& dir : locations.applicationDirs) {
      if (dir.startsWith(locations.home + QLatin1Char('/'))) continue;
      for (const QString& name : QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files))
        entries << dir + QLatin1Char('/') + name;
    }
    std::printf("# list %.1f ms first, %.1f ms warm (%lld applications); %lld system desktop entries\n", listMs,
                warmMs, static_cast<long long>(apps.size()), static_cast<long long>(entries.size()));
    std::fflush(stdout);
    // Each side a process of its own, started cold each round: ours loads what the list needs as
    // dpkg-query loads its database.
    // A run that does not end well (a crash reads as a fast run) fails the benchmark.
    const auto timedRun = [](const QString& program, const QStringList& arguments) {
      const RunResult r = runOnce(program, arguments);
      if (r.status != 0) bench::fail(program.toStdString() + " ended with status " + std::to_string(r.status));
      return r.seconds;
    };
    QStringList ourArgs{QStringLiteral("--once")};
    if (!home.isEmpty()) ourArgs << QStringLiteral("--home") << home;
    const QString self = QCoreApplication::applicationFilePath();
    const QString dpkgQuery = QStringLiteral("/usr/bin/dpkg-query");
    // "package[, package]: path" for each entry a package holds; the others are left out of the
    // rounds, where they would end every run of dpkg-query with status 1. Asked again whenever the
    // package database changed since: another program may install or remove packages meanwhile.
    DbStamp heldAt;
    const auto keepHeld = [&] {
      heldAt = dbStamp();
      QProcess known;
      known.setStandardErrorFile(QProcess::nullDevice());
      known.start(dpkgQuery, QStringList{QStringLiteral("-S")} + entries);
      if (!known.waitForFinished(-1) || known.exitStatus() != QProcess::NormalExit)
        bench::fail("dpkg-query -S did not end");
      QStringList held;
      for (const QByteArray& l : known.readAllStandardOutput().split('\n')) {
        const qsizetype at = l.indexOf(": ");
        if (at > 0 && !l.startsWith("diversion ")) held << QString::fromLocal8Bit(l.mid(at + 2));
      }
      const qsizetype before = entries.size();
      entries.removeIf([&](const QString& e) { return !held.contains(e); });
      return before - entries.size();
    };
    if (!entries.isEmpty() && QFileInfo(dpkgQuery).isExecutable()) {
      if (const qsizetype left = keepHeld())
        std::printf("# %lld desktop entries no package holds are left out\n", static_cast<long long>(left));
    }
    // A round of dpkg-query that ends with status 1 after the package database changed has met an
    // entry whose package went meanwhile: the entries are asked about again and the round is run
    // again. With the database as it was, status 1 is a failure of its own.
    const auto dpkgQueryRound = [&] {
      for (int attempt = 1;; ++attempt) {
        const RunResult r = runOnce(dpkgQuery, QStringList{QStringLiteral("-S")} + entries);
        if (r.status == 0) return r.seconds;
        if (r.status != 1 || dbStamp() == heldAt || attempt >= 100)
          bench::fail(dpkgQuery.toStdString() + " ended with status " + std::to_string(r.status));
        if (const qsizetype left = keepHeld())
          std::printf("# the package database changed: %lld more desktop entries no package holds are left out\n",
                      static_cast<long long>(left));
        else
          std::printf("# the package database changed during a round of dpkg-query: run again\n");
        if (entries.isEmpty()) bench::fail("no desktop entry a package holds is left to ask dpkg-query about");
      }
    };
    bench::RatiosLine line;
    if (entries.isEmpty()) line.skip("cold", "no system desktop entries to ask dpkg-query about");
    else if (!QFileInfo(dpkgQuery).isExecutable()) line.skip("cold", "dpkg-query is not installed");
    else
      line.add("cold", bench::interleave("cold", rounds, {"list", [&] { return timedRun(self, ourArgs); }},
                                         {"dpkg-query", dpkgQueryRound}));
    return line.print();
  }

  AMAppItemPtr chosen;
  for (const auto& a : apps)
    if (a->name.compare(related, Qt::CaseInsensitive) == 0 || a->bundleID == related) chosen = a;
  if (!chosen) {
    // An application no menu shows can still be searched for by its name.
    chosen = std::make_shared<AMAppItem>();
    chosen->name = related;
    chosen->bundleID = related;
  }
  timer.restart();
  const AMAppGroup group = RelatedAppFilesScanner::relatedFilesToApplication(chosen);
  const double relatedMs = double(timer.nsecsElapsed()) / 1e6;
  for (qsizetype i = 1; i < group.size(); ++i) std::printf("%s\n", tabField(group[i]->path).constData());
  std::printf("list %.1f ms, related %.1f ms (%lld items)\n", listMs, relatedMs,
              static_cast<long long>(group.size() - 1));
  return 0;
}
