#pragma once
#include "RepairDiskViewController.h"
#include "ScreenContracts.h"
#include "VolumeScanner.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class LoopVolume;

namespace RepairTest {

// The main window as the screen sees it: records every lock and unlock of the sidebar.
struct SidebarRecorder : MainWindowSuperDelegate {
  QList<bool> calls;
  void canChangeType(bool enabled) override { calls << enabled; }
};

// Sets up the world once: private user defaults, the built resources (our diskutil among them).
void setUpWorld(const QString& configDir);
// Processes events until pred holds or a generous guard runs out (a hang is a failure).
bool waitFor(const std::function<bool()>& pred);
// A scan that lists only these devices, mounted or not, through diskutil, so that no test ever
// sees (or could act on) this machine's own volumes.
VolumeScanner::ScanFunction scanOf(const QStringList& nodes);
// The screen's own scan (the mounted volumes, through diskutil), kept to these devices.
VolumeScanner::ScanFunction mountedScanOf(const QStringList& nodes);
// A scan that answers these records as they are.
VolumeScanner::ScanFunction fixedScan(const QList<VolumeObj>& records);

// A repair screen over chosen devices, with the sidebar recorder as its main window, no pause
// before the end dialog and dialogs that do not block.
struct Screen {
  explicit Screen(const QStringList& nodes);
  explicit Screen(const QList<VolumeObj>& records);
  // Scans again and waits for the end.
  void rescan();
  // Selects the row of that device once no scan runs; false when it is not listed.
  bool select(const QString& node);
  // Waits for the current job and the scan after it; answers the last outcome (see outcomes for
  // how many jobs ended).
  RepairJob::Outcome waitForJob();
  // The record of that device in the list, if listed.
  const VolumeObj* record(const QString& node) const;

  SidebarRecorder sidebar;
  std::unique_ptr<RepairDiskViewController> view;
  QList<QUrl> openedUrls;
  QList<RepairJob::Outcome> outcomes;
};

// Points our diskutil's volumes root at a folder of this volume (the process environment).
void useVolumesRootOf(const LoopVolume& v);

}  // namespace RepairTest
