// The uninstaller's work: the scans, finding the related files and the uninstall.
#include "UninstallViewController.h"

#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UninstallListModel.h"

#include <QtConcurrent/QtConcurrentRun>

void UninstallViewController::begimScanFile() { startScan({0, 1, 2}); }

void UninstallViewController::getApplications() { startScan({0}); }

void UninstallViewController::refButtonAction() {
  if (isScan_ || preparing_ || removing_) return;
  startScan({appsType_});
}

void UninstallViewController::setInert(bool inert) {
  typeSegment_->setSegmentEndit(!inert);
  refButton_->setButtonEnabled(!inert);
}

void UninstallViewController::startScan(QList<int> tabs) {
  if (isScan_ || !services_.listTab) return;
  isScan_ = true;
  scanTabs_ = tabs;
  setInert(true);
  changeSelectAllButtonState();
  const auto listTab = services_.listTab;
  scanWatcher_.setFuture(QtConcurrent::run([listTab, tabs] {
    ScanResult r;
    for (int t : tabs) r.lists[t] = listTab(t);
    return r;
  }));
}

void UninstallViewController::scanFinished() {
  const ScanResult r = scanWatcher_.result();
  for (int t : scanTabs_) {
    fullLists_[t].clear();
    // Applications the system needs are never offered; widgets and add-ons are all listed.
    for (const AMAppItemPtr& item : r.lists[t])
      if (item && !(t == 0 && item->isSystemApp)) fullLists_[t].append(item);
    selections_[t].clear();
  }
  isScan_ = false;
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

void UninstallViewController::prepareGroups(const QList<AMAppItemPtr>& items) {
  if (!services_.relatedFiles) return;
  preparing_ = true;
  uninstallItems_ = items;
  uninstallTab_ = appsType_;
  setInert(true);
  changeSelectAllButtonState();
  // The search sizes every match and asks the package manager: never on the GUI thread.
  const auto related = services_.relatedFiles;
  const auto sizeText = services_.sizeText;
  groupsWatcher_.setFuture(QtConcurrent::run([related, sizeText, items] {
    GroupsResult r;
    for (const AMAppItemPtr& item : items) {
      QList<AMAppItemPtr> g = related(item);
      if (g.isEmpty()) continue;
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
    groups[i].first()->size = r.appSizes[i];
    groups[i].first()->bIsGetSize = true;
  }
  preparing_ = false;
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
}
