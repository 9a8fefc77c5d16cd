/*
 * Runs the volume scan on a pool thread and takes its result on the GUI thread when the watcher
 * reports finished; a request made while a scan runs only sets again_.
 */
#include "VolumeScanner.h"

#include "DiskQueries.h"

#include <QtConcurrent/QtConcurrentRun>

VolumeScanner::VolumeScanner(VolumeScreen screen, QObject* parent)
    : QObject(parent),
      scan_([screen] {
        return VolumeRecords::scanVolumes(screen, MountedVolumes::list(), &DiskQueries::getDisjInfo);
      }),
      watcher_(new QFutureWatcher<QList<VolumeObj>>(this)) {
  connect(watcher_, &QFutureWatcherBase::finished, this, &VolumeScanner::finished);
}

VolumeScanner::~VolumeScanner() {
  // A scan still running ends on its own; its result is dropped with the watcher.
  watcher_->disconnect(this);
}

void VolumeScanner::getallVolumes() {
  if (scanning_) {
    again_ = true;
    return;
  }
  start();
}

void VolumeScanner::start() {
  scanning_ = true;
  again_ = false;
  Q_EMIT scanStarted();
  watcher_->setFuture(QtConcurrent::run(scan_));
}

void VolumeScanner::finished() {
  volumes_ = watcher_->result();
  scanning_ = false;
  Q_EMIT scanFinished();
  // A slot of scanFinished may already have started a scan through getallVolumes(), which clears
  // again_; the check on scanning_ keeps a second scan from starting.
  if (again_ && !scanning_) start();
}
