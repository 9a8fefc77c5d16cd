// The uninstaller's work: the scans, finding the related files and the uninstall.
#include "UninstallViewController.h"

#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallItemIcon.h"
#include "UninstallListModel.h"
#include "UninstallLocations.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

// Scans tabs 0, 1 and 2 together; getApplications rescans only tab 0, the one whose system
// applications are filtered out.
void UninstallViewController::begimScanFile() { startScan({0, 1, 2}); }

void UninstallViewController::getApplications() { startScan({0}); }

void UninstallViewController::refButtonAction() {
  // Ignored while a scan, the related-file search or a removal runs; otherwise only the tab shown
  // is rescanned.
  if (isScan_ || preparing_ || removing_) return;
  startScan({appsType_});
}

void UninstallViewController::setInert(bool inert) {
  typeSegment_->setSegmentEndit(!inert);
  refButton_->setButtonEnabled(!inert);
}

void UninstallViewController::startScan(QList<int> tabs) {
  // A second scan is not queued: while isScan_ is set the call is dropped, as it is when there is
  // no listTab service.
  if (isScan_ || !services_.listTab) return;
  isScan_ = true;
  scanTabs_ = tabs;
  setInert(true);
  changeSelectAllButtonState();
  const auto listTab = services_.listTab;
  const QStringList iconDirs = UninstallLocations::current().userIconDirs;
  // The lambda captures the service, the tabs and the icon folders by value, so the worker reads
  // no member of this object.
  scanWatcher_.setFuture(QtConcurrent::run([listTab, tabs, iconDirs] {
    ScanResult r;
    for (int t : tabs) r.lists[t] = listTab(t);
    // Icons installed since the last scan show too; the user's icon folders are walked here, off
    // the interface's thread.
    r.userIcons = UninstallItemIcon::indexUserIcons(iconDirs);
    return r;
  }));
}

void UninstallViewController::scanFinished() {
  // Each rescanned tab is rebuilt from scratch. Ticks survive only through keepTicked_, matched by
  // path rather than by pointer.
  ScanResult r = scanWatcher_.result();
  UninstallItemIcon::reloadThemesWith(std::move(r.userIcons));
  for (int t : scanTabs_) {
    fullLists_[t].clear();
    selections_[t].clear();
    // Applications the system needs are never offered; widgets and add-ons are all listed.
    for (const AMAppItemPtr& item : r.lists[t]) {
      if (!item || (t == 0 && item->isSystemApp)) continue;
      fullLists_[t].append(item);
      if (keepTicked_[t].contains(item->path)) selections_[t].append(item);
    }
    keepTicked_[t].clear();
  }
  isScan_ = false;
  // Stays inert if a removal or a related-file search is still running.
  setInert(removing_ || preparing_);
  applyFilter();
}

void UninstallViewController::uninstallAppButtonAction() {
  if (isScan_ || preparing_ || removing_ || selectionOfTab().isEmpty()) return;
  isUninsatllOne_ = false;
  prepareGroups(selectionOfTab());
}

void UninstallViewController::oneAppRemove(int row) {
  if (isScan_ || preparing_ || removing_) return;
  const AMAppItemPtr item = model_->item(row);
  if (!item) return;
  shouldSelectRow(row);
  isUninsatllOne_ = true;
  prepareGroups({item});
}

void UninstallViewController::setBusy(bool busy) {
  if (busy) {
    busyStep_ = 0;
    busyLabel_->setText(QStringLiteral("Looking for related files"));
    selectCountLabel_->hide();
    busyLabel_->show();
    busyTimer_->start();
    // The override cursor stacks, so each setBusy(true) needs exactly one setBusy(false);
    // prepareGroups and groupsFinished make that pair.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    busyTimer_->stop();
    busyLabel_->hide();
    selectCountLabel_->show();
    QGuiApplication::restoreOverrideCursor();
  }
}

void UninstallViewController::prepareGroups(const QList<AMAppItemPtr>& items) {
  // Without the service nothing starts, and preparing_ stays false.
  if (!services_.relatedGroups) return;
  preparing_ = true;
  uninstallItems_ = items;
  uninstallTab_ = appsType_;
  setInert(true);
  changeSelectAllButtonState();
  setBusy(true);
  // The search sizes every match and asks the package manager once for all packages: never on
  // the GUI thread.
  const auto related = services_.relatedGroups;
  const auto sizeText = services_.sizeText;
  groupsWatcher_.setFuture(QtConcurrent::run([related, sizeText, items] {
    GroupsResult r;
    // Empty groups are dropped, which keeps appSizes and groups the same length so index i pairs
    // them. A group's first item is the one sized.
    for (const QList<AMAppItemPtr>& g : related(items)) {
      if (g.isEmpty()) continue;
      // Without a sizeText service, the item's current size is kept.
      r.appSizes.append(sizeText ? sizeText(g.first()) : g.first()->size);
      r.groups.append(g);
    }
    return r;
  }));
}

void UninstallViewController::groupsFinished() {
  const GroupsResult r = groupsWatcher_.result();
  const QList<QList<AMAppItemPtr>>& groups = r.groups;
  for (qsizetype i = 0; i < groups.size(); ++i) {
    // The sizes are written into the items here, on the thread that runs groupsFinished, not
    // inside the worker.
    groups[i].first()->size = r.appSizes[i];
    groups[i].first()->bIsGetSize = true;
  }
  preparing_ = false;
  setBusy(false);
  setInert(isScan_ || removing_);
  changeSelectAllButtonState();
  if (!groups.isEmpty()) showSelectListWindiwWith(groups);
}

void UninstallViewController::showSelectListWindiwWith(const QList<QList<AMAppItemPtr>>& groups) {
  if (removing_) return;
  makeSureUninstallVC_ = std::make_unique<MakeSureUninstallViewController>();
  makeSureUninstallVC_->setDelegate(this);
  makeSureUninstallVC_->setMainWindow(mainWindow());
  makeSureUninstallVC_->setAllRelaltedFiles(groups);
  presentDialog(makeSureUninstallVC_->view(), mainWindow());
}

void UninstallViewController::lockSidebar(bool locked) {
  if (locked == sidebarLocked_) return;
  sidebarLocked_ = locked;
  if (superDelegate_) superDelegate_->canChangeType(!locked);
}

void UninstallViewController::uninstallWillStart() {
  removing_ = true;
  lockSidebar(true);
  setInert(true);
  closeMattachedWindow();
  changeSelectAllButtonState();
}

void UninstallViewController::completeCleanRelatedFiles() {
  // Only items the confirmation dialog reports deleted leave the lists. An item counts as gone
  // when it is the same pointer or, for a nonempty path, has the same path.
  const QList<AMAppItemPtr> gone = makeSureUninstallVC_ ? makeSureUninstallVC_->deletedItems() : QList<AMAppItemPtr>();
  auto isGone = [&gone](const AMAppItemPtr& item) {
    for (const AMAppItemPtr& g : gone)
      if (g == item || (g && !item->path.isEmpty() && g->path == item->path)) return true;
    return false;
  };
  QList<AMAppItemPtr>& full = fullLists_[uninstallTab_];
  QList<AMAppItemPtr>& sel = selections_[uninstallTab_];
  for (const AMAppItemPtr& item : uninstallItems_) {
    if (!isGone(item)) continue;
    full.removeAll(item);
    sel.removeAll(item);
  }
  uninstallItems_.clear();
  removing_ = false;
  lockSidebar(false);
  setInert(isScan_ || preparing_);
  applyFilter();
  // The removal may have taken more than it was asked (packages that went with an application,
  // the other entries of a package): the list is read again, and what is still ticked stays so.
  if (!isScan_) {
    // Paths of the items still ticked are saved so scanFinished can tick them again after the
    // rescan. If a scan is already running, nothing is saved and no rescan starts.
    for (const AMAppItemPtr& item : sel) keepTicked_[uninstallTab_] << item->path;
    startScan({uninstallTab_});
  }
}
