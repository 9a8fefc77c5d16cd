/*
 * Test harness for the repair screen: it sets up the process environment, builds scan functions
 * that list only chosen devices, and wraps a RepairDiskViewController in a Screen that tests
 * drive. A Screen wires the controller to a sidebar recorder, captures opened links and job
 * outcomes, and installs its scan before the first scan runs. Every wait pumps the Qt event loop
 * until the controller reports no scan or no job, so tests stay on one thread. setUpWorld must run
 * before any Screen so settings and resources are read from the test's folders.
 */
#include "RepairTestSupport.h"

#include "DiskQueries.h"
#include "LoopVolume.h"
#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <cstdlib>

namespace RepairTest {

// The overwrite flag 1 replaces any inherited XDG_CONFIG_HOME, so settings land in the temporary
// folder main creates.
void setUpWorld(const QString& configDir) {
  ::setenv("XDG_CONFIG_HOME", configDir.toLocal8Bit().constData(), 1);
  // The screen only reads the settings (the help link); the tools are the ones the build made.
  ResourcePaths::setResourcesDirForTesting(QStringLiteral(ORVELLE_RESOURCES_DIR));
}

bool waitFor(const std::function<bool()>& pred) {
  // 600000 ms is ten minutes; a slice of up to 20 ms of events runs between checks, and pred is
  // asked once more at the end so the answer is false only when the deadline passed first.
  QDeadlineTimer guard(600000);
  while (!pred() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return pred();
}

VolumeScanner::ScanFunction scanOf(const QStringList& nodes) {
  // The node list is captured by value; only the file name is passed on, so "/dev/loop3" is looked
  // up as "loop3".
  return [nodes] {
    QList<VolumeObj> list;
    for (const QString& node : nodes)
      VolumeRecords::getVolumeAllObjWithVolumeName(list, QFileInfo(node).fileName(), VolumeScreen::Repair,
                                                   &DiskQueries::getDisjInfo);
    return list;
  };
}

VolumeScanner::ScanFunction mountedScanOf(const QStringList& nodes) {
  return [nodes] {
    QList<MountedVolume> ours;
    // Only exact deviceNode matches are kept, so a listed node that is not mounted contributes
    // nothing.
    for (const MountedVolume& m : MountedVolumes::list())
      if (nodes.contains(m.deviceNode)) ours << m;
    return VolumeRecords::scanVolumes(VolumeScreen::Repair, ours, &DiskQueries::getDisjInfo);
  };
}

VolumeScanner::ScanFunction fixedScan(const QList<VolumeObj>& records) {
  return [records] { return records; };
}

namespace {
void setUp(Screen& s, VolumeScanner::ScanFunction scan) {
  s.view = std::make_unique<RepairDiskViewController>();
  s.view->setSuperDelegate(&s.sidebar);
  s.view->setEndDelayForTesting(0);
  // Both lambdas capture the Screen by reference, so a Screen must stay where it was built for as
  // long as its view lives.
  s.view->setOpenUrlForTesting([&s](const QUrl& u) {
    s.openedUrls << u;
    return true;
  });
  QObject::connect(s.view.get(), &RepairDiskViewController::jobEnded,
                   [&s](const RepairJob::Outcome& o) { s.outcomes << o; });
  // The scan function is set before the first rescan so even the initial list comes from it.
  s.view->scanner()->setScanFunction(std::move(scan));
  s.rescan();
}
}  // namespace

Screen::Screen(const QStringList& nodes) { setUp(*this, scanOf(nodes)); }
Screen::Screen(const QList<VolumeObj>& records) { setUp(*this, fixedScan(records)); }

void Screen::rescan() {
  view->getallVolumes();
  waitFor([this] { return !view->isScanV(); });
}

bool Screen::select(const QString& node) {
  // A scan set off by a mount event may be running: the row is taken from its result.
  waitFor([this] { return !view->isScanV(); });
  const QList<VolumeObj>& list = view->allVolumeArr();
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].volumePath == node) return view->tableShouldSelectRow(int(i));
  return false;
}

RepairJob::Outcome Screen::waitForJob() {
  waitFor([this] { return !view->isJobRunning(); });
  // The scan that follows every job, and any that the job's own mounts and unmounts set off.
  waitFor([this] { return !view->isScanV(); });
  // 150 ms lets mount events posted after the job start their scans, which the final wait then
  // lets finish.
  QDeadlineTimer settle(150);
  while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  waitFor([this] { return !view->isScanV(); });
  // With no job having ended, a default-constructed Outcome is returned.
  return outcomes.isEmpty() ? RepairJob::Outcome{} : outcomes.last();
}

const VolumeObj* Screen::record(const QString& node) const {
  for (const VolumeObj& v : view->allVolumeArr())
    if (v.volumePath == node) return &v;
  return nullptr;
}

void useVolumesRootOf(const LoopVolume& v) {
  ::setenv("ORVELLE_VOLUMES_ROOT", v.volumesRoot().toLocal8Bit().constData(), 1);
}

}  // namespace RepairTest
