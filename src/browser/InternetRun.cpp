// The Browser Cleaner's work: the scan, closing running browsers, the clean.
#include "InternetViewController.h"

#include "BrowserListModel.h"
#include "TCImageButton.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

// Works in two passes. First, each process whose program name maps to a browser key is kept if the
// key is wanted and the cleaner shows it holds that browser's profile. Second, the profile locks
// of the keys asked about are read, and a lock's pid adds its process if it is running and not yet
// listed. When only is null, every key in the cleaner's item table is checked.
QList<RunningApplicationPtr> InternetViewController::runningBrowsers(const QSet<QString>* only,
                                                                     QStringList* names) const {
  QList<RunningApplicationPtr> out;
  // The caller passes openNames_, so the previous call's names are dropped first.
  names->clear();
  const QList<RunningApplicationPtr> apps =
      services_.runningApplications ? services_.runningApplications() : QList<RunningApplicationPtr>();
  // Without an environment service there is no cleaner. Every process named as a browser is then
  // kept unchecked, and the lock pass is skipped.
  const std::optional<InternetCleaner> cleaner =
      services_.environment ? std::optional<InternetCleaner>(std::in_place, services_.environment()) : std::nullopt;
  for (const RunningApplicationPtr& app : apps) {
    const QString key = InternetCleaner::browserKeyForProgram(app->name());
    if (key.isEmpty() || (only && !only->contains(key))) continue;
    // "Close" ends only a browser shown to hold a profile the clean works on, never one that
    // runs on another folder.
    if (cleaner && !cleaner->holdsProfileOf(key, pid_t(app->processIdentifier()))) continue;
    out << app;
    // Names stay unique, in the order their browsers are first met.
    if (!names->contains(key)) names->append(key);
  }
  if (!cleaner) return out;
  const QStringList keys = only ? QStringList(only->cbegin(), only->cend()) : cleaner->itemTable().keys();
  // A lock always adds its key to names. It adds a process only when its pid is positive and
  // matches a process in the running list.
  for (const auto& [key, lock] : cleaner->heldProfiles(keys)) {
    if (!names->contains(key)) names->append(key);
    for (const RunningApplicationPtr& app : apps)
      if (lock.pid > 0 && app->processIdentifier() == lock.pid && !out.contains(app)) out << app;
  }
  return out;
}

// A new check resets the Close choice. With nothing open, the scan starts at once; otherwise it
// waits for the close dialog.
void InternetViewController::checkOpenBrower() {
  if (isBusy()) return;
  allOpenId_.clear();
  isClose_ = false;
  allOpenId_ = runningBrowsers(nullptr, &openNames_);
  if (openNames_.isEmpty()) {
    getBrowserArr();
    return;
  }
  askToClose(Pending::Scan);
}

// pending_ tells the close watcher's handler what to start once the browsers are closed. Any
// earlier dialog is cancelled first; the QPointer is null once that dialog is gone.
void InternetViewController::askToClose(Pending next) {
  pending_ = next;
  if (closeBroVC_) closeBroVC_->cancelButtonAction();
  auto* vc = new CloseBrowerViewController;
  vc->setDelegate(this);
  vc->setBrowserNames(openNames_);
  closeBroVC_ = vc;
  presentDialog(vc, mainWindow());
}

// Called by the close dialog when the user chooses Close.
void InternetViewController::closeBrowerButtonAction() {
  isClose_ = true;
  doAction();
}

void InternetViewController::doAction() {
  // A second Close press during a close is ignored. Setting closing_ makes isBusy true, so the
  // next line disables Clean.
  if (closing_) return;
  closing_ = true;
  changeCleanButtonState();
  // The worker gets its own copies of the list and of the service. With no service set, closing
  // reports success.
  const QList<RunningApplicationPtr> apps = allOpenId_;
  const auto close = services_.closeApplications;
  // Waiting for a browser to quit takes a while: never on the GUI thread.
  closeWatcher_.setFuture(QtConcurrent::run([close, apps] { return close ? close(apps) : true; }));
}

// The lists are emptied before the worker starts, so no stale rows show. Each scan gets a fresh
// cancel flag, which the destructor sets.
void InternetViewController::getBrowserArr() {
  if (scanning_ || cleaning_) return;
  scanning_ = true;
  showPage(Page::Scanning);
  browserArr_.clear();
  reloadTables();
  cancel_ = std::make_shared<std::atomic_bool>(false);
  const InternetCleaner::Environment env = services_.environment();
  const std::shared_ptr<std::atomic_bool> cancel = cancel_;
  scanWatcher_.setFuture(QtConcurrent::run([env, cancel] { return InternetCleaner(env).getBrowserArr(cancel.get()); }));
}

// The first browser is chosen and no item is. With an empty result, index 0 yields a null browser,
// and the detail keeps its default text.
void InternetViewController::scanFinished(const QList<BrowerObjPtr>& found) {
  scanning_ = false;
  browserArr_ = found;
  showPage(Page::Lists);
  noBrowserLabel_->setVisible(found.isEmpty());
  detailBGView_->setVisible(!found.isEmpty());
  broSelectIndex_ = 0;
  leftTableView_->setRowNum(0);
  rightTableView_->setRowNum(-1);
  reloadTables();
  changeDetail();
  changeCleanButtonState();
}

// Both fully ticked browsers (state 1) and partly ticked ones (state 2) count as chosen.
// isCanClick_ is back to true when this returns.
void InternetViewController::cleanButtonAction() {
  if (isBusy()) return;
  isCanClick_ = false;
  allOpenId_.clear();
  QSet<QString> chosen;
  for (const BrowerObjPtr& b : browserArr_)
    if (b->isSelect != 0) chosen.insert(b->browserKey);
  allOpenId_ = runningBrowsers(&chosen, &openNames_);
  if (openNames_.isEmpty())
    cleanBrowerFiles();
  else
    askToClose(Pending::Clean);
  isCanClick_ = true;
}

// A Safari entry whose folder is not writable is skipped whether it is ticked or not, and the
// notice is shown at most once per clean. Only ticked items of ticked browsers become jobs.
void InternetViewController::cleanBrowerFiles() {
  if (cleaning_ || scanning_) return;
  const InternetCleaner::Environment env = services_.environment();
  const InternetCleaner cleaner(env);
  QList<BrowerObjPtr> jobs;
  bool noticeShown = false;
  for (const BrowerObjPtr& b : browserArr_) {
    if (b->name.contains(QLatin1String("Safari")) && !cleaner.safariFolderWritable()) {
      if (!noticeShown) {
        auto* vc = new APFSScanViewController;
        vc->setOpenUrl(services_.openUrl);
        apfsScanVC_ = vc;
        presentDialog(vc, mainWindow());
        noticeShown = true;
      }
      continue;
    }
    if (b->isSelect == 0) continue;
    for (const BrowerObjPtr& item : b->chrArr)
      if (item->isSelect != 0) jobs << item;
  }
  // These flags stay set until cleanFinished, which also re-enables Back.
  cleaning_ = true;
  isCanClick_ = false;
  backHomeButton_->setButtonEnabled(false);
  changeCleanButtonState();
  // The job list holds the items; the worker only reads their names and patterns, which nothing
  // changes while it runs, and the results are applied here afterwards.
  cleanWatcher_.setFuture(QtConcurrent::run([env, jobs] {
    const InternetCleaner worker(env);
    QList<CleanOutcome> outcomes;
    // Each profile stays the cleaner's from its first item to the end of the clean.
    QList<std::shared_ptr<ProfileHold>> holds;
    for (const BrowerObjPtr& item : jobs) {
      // For every browser except Safari, and acting as the environment's user, the profile is held
      // before its item is cleaned unless troubleBefore already reports trouble. The holds
      // collected in holds are dropped only when the worker returns.
      if (item->browserKey != QLatin1String("Safari"))
        SafeFs::runAs(env.user, [&] {
          if (worker.troubleBefore(*item).any()) return;
          if (std::shared_ptr<ProfileHold> h = worker.holdProfile(*item, nullptr)) holds << h;
        });
      CleanOutcome o;
      o.item = item;
      // cleanItem reports success and fills in the new size, or the trouble that stopped it.
      o.ok = worker.cleanItem(*item, &o.newSize, &o.trouble);
      // Which of the browser's profiles that was, as the clean found it.
      if (o.ok) SafeFs::runAs(env.user, [&] { o.profileNote = worker.profileNote(item->browserKey, true, item->place); });
      outcomes << o;
    }
    return outcomes;
  }));
}

// Cleaned items are unticked, their reason is cleared and they take the new size. Failed ones stay
// ticked and show the trouble text in their size column.
void InternetViewController::cleanFinished(const QList<CleanOutcome>& outcomes) {
  cleaning_ = false;
  isCanClick_ = true;
  backHomeButton_->setButtonEnabled(true);
  QStringList inUse, failed;
  QSet<BrowerObj*> touched;
  for (const CleanOutcome& o : outcomes) {
    // Parents are kept as raw pointers so they can be matched against browserArr_ entries through
    // get().
    const BrowerObjPtr parent = o.item->parent();
    if (parent) touched.insert(parent.get());
    o.item->cleanFailed = !o.ok;
    if (o.ok) {
      o.item->isSelect = 0;
      o.item->leftAloneWhy.clear();
      o.item->inUse = false;
      if (!o.newSize.isEmpty()) o.item->size = o.newSize;
      continue;
    }
    // Left ticked, so that trying again after mending whatever held it is one click; the row
    // keeps saying why.
    o.item->leftAloneWhy = o.trouble.why;
    o.item->inUse = o.trouble.inUse;
    o.item->size = InternetCleaner::troubleText(o.trouble, true);
    const QString name = QStringLiteral("%1: %2").arg(parent ? parent->name : QString(), o.item->name);
    if (o.trouble.inUse) inUse << name;
    else failed << QStringLiteral("%1 (%2)").arg(name, o.trouble.why);
  }
  // If nothing failed, every browser touched is unticked. Otherwise its state is counted again
  // from its items: two of three items cleaned leaves one ticked, giving state 2.
  for (const BrowerObjPtr& b : browserArr_)
    if (touched.contains(b.get())) b->isSelect = inUse.isEmpty() && failed.isEmpty() ? 0 : stateOfItems(*b);
  reloadTables();
  changeCleanButtonState();
  // An end dialog left open from an earlier clean is closed before the new one appears.
  if (cleanerEndVC_) cleanerEndVC_->closeWindow();
  // Which profile each browser that keeps several had cleaned.
  QStringList profiles;
  QSet<QString> named;
  // One line per browser, taken from the first successful outcome that carries a profile note.
  for (const CleanOutcome& o : outcomes) {
    const BrowerObjPtr parent = o.item->parent();
    if (!o.ok || o.profileNote.isEmpty() || !parent || named.contains(parent->name)) continue;
    named.insert(parent->name);
    profiles << QStringLiteral("%1: %2").arg(parent->name, o.profileNote);
  }
  auto* vc = new CleanerInterEndViewController(inUse, failed, profiles);
  cleanerEndVC_ = vc;
  presentDialog(vc, mainWindow());
}
