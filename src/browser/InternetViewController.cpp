/*
 * Builds three stacked pages of the same 720×600 size (start, scanning, lists), and showPage shows
 * one of them at a time. The constructor installs the default system services, which tests replace
 * through setServicesForTesting. It also connects the three future watchers, so each worker's
 * result arrives on the GUI thread: the scan goes to scanFinished, the clean to cleanFinished, and
 * closing browsers to whichever step pending_ records. Clicks and arrow-key moves in both tables
 * lead to selectLeftRow or selectRightRow, and a click in the check-box column toggles the tick
 * first. The destructor waits for every worker, so none reports into a deleted screen.
 */
#include "InternetViewController.h"

#include "BrowerButtonCell.h"
#include "BrowerImageAndTextCell.h"
#include "BrowserListModel.h"
#include "CommUti.h"
#include "Images.h"
#include "JXLinkUrl.h"
#include "PanelLook.h"
#include "RightBgView.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "Workspace.h"

#include <QHeaderView>
#include <QLabel>
#include <QTransform>

namespace {
constexpr int kWidth = 720;
constexpr int kHeight = 600;
}  // namespace

InternetViewController::InternetViewController(QWidget* parent) : QWidget(parent) {
  resize(kWidth, kHeight);
  // These defaults ask the real system; closeApplications runs inside a QtConcurrent worker
  // started by doAction, so it may block while processes quit.
  services_.environment = [] { return InternetCleaner::currentEnvironment(); };
  services_.runningApplications = [] { return RunningApplications::ofInvokingUser(); };
  services_.closeApplications = [](const QList<RunningApplicationPtr>& apps) {
    return RunningApplications::terminateAll(apps, 10000);
  };
  services_.openUrl = [](const QUrl& u) { return Workspace::openUrl(u); };

  buildScanView();
  buildLoadScanView();
  buildDetailView();
  aboutButton_ = PanelLook::titleIconButton(this, QStringLiteral("ic_help"), 0, QStringLiteral("Help"));
  connect(aboutButton_, &QAbstractButton::clicked, this, [this] { aboutButtonAction(); });

  // With this as the context object, the finished lambdas run on this object's thread, and
  // result() is read only once the future is done.
  connect(&scanWatcher_, &QFutureWatcher<QList<BrowerObjPtr>>::finished, this,
          [this] { scanFinished(scanWatcher_.result()); });
  connect(&cleanWatcher_, &QFutureWatcher<QList<CleanOutcome>>::finished, this,
          [this] { cleanFinished(cleanWatcher_.result()); });
  // closing_ is cleared before the pending step starts, and pending_ goes back to None afterwards.
  // A later finish with nothing pending therefore starts neither a scan nor a clean.
  connect(&closeWatcher_, &QFutureWatcher<bool>::finished, this, [this] {
    closing_ = false;
    if (pending_ == Pending::Scan) getBrowserArr();
    else if (pending_ == Pending::Clean) cleanBrowerFiles();
    pending_ = Pending::None;
  });
  // Each 60 ms tick adds 30 degrees, so one full turn takes 12 ticks, or 720 ms. A rotation other
  // than a multiple of 90 degrees enlarges the pixmap to its bounding box, and the copy cuts it
  // back to 48×48 from its top-left corner.
  loadTimer_.setInterval(60);
  connect(&loadTimer_, &QTimer::timeout, this, [this] {
    loadAngle_ = (loadAngle_ + 30) % 360;
    const QPixmap base = Images::pixmap(QStringLiteral("step_loading"), QSize(48, 48));
    loadImageView_->setPixmap(base.transformed(QTransform().rotate(loadAngle_), Qt::SmoothTransformation)
                                  .copy(QRect(0, 0, 48, 48)));
  });
  showPage(Page::Start);
}

// Only the scan can be cancelled through the shared flag; a clean or a close that is under way is
// waited out to its end.
InternetViewController::~InternetViewController() {
  // Work in flight reports to this screen: stop the scan and wait for everything to come back.
  if (cancel_) *cancel_ = true;
  scanWatcher_.waitForFinished();
  cleanWatcher_.waitForFinished();
  closeWatcher_.waitForFinished();
}

void InternetViewController::buildScanView() {
  scanView_ = new RightBgView(this);
  scanView_->setGeometry(0, 0, kWidth, kHeight);
  auto* art = new QLabel(scanView_);
  PanelLook::screenTitle(scanView_, QStringLiteral("Browser Cleaner"));
  art->setPixmap(Images::pixmap(QStringLiteral("ic_browser_cleaner"), QSize(120, 120)));
  // Centres the 120-pixel art: (720 - 120) / 2 = 300.
  art->setGeometry((kWidth - 120) / 2, 128, 120, 120);
  PanelLook::label(scanView_, QStringLiteral("Browser Cleaner"), CommUti::regularFont(20), PanelLook::white(),
                   QRect(0, 276, kWidth, 30), Qt::AlignCenter);
  PanelLook::label(scanView_,
                   QStringLiteral("Clean the history, sessions, caches, cookies, downloads, passwords and form "
                                  "values of your browsers."),
                   CommUti::lightFont(13), PanelLook::grey(), QRect(0, 312, kWidth, 20), Qt::AlignCenter);
  scanButton_ = PanelLook::mainButton(scanView_, QStringLiteral("Scan"), QRect((kWidth - 180) / 2, 370, 180, 46));
  // Scan goes through checkOpenBrower, so running browsers are offered for closing before any scan
  // starts.
  connect(scanButton_, &QAbstractButton::clicked, this, [this] { checkOpenBrower(); });
}

void InternetViewController::buildLoadScanView() {
  loadScanView_ = new RightBgView(this);
  loadScanView_->setGeometry(0, 0, kWidth, kHeight);
  PanelLook::screenTitle(loadScanView_, QStringLiteral("Browser Cleaner"));
  loadImageView_ = new QLabel(loadScanView_);
  loadImageView_->setGeometry((kWidth - 48) / 2, 240, 48, 48);
  loadImageView_->setPixmap(Images::pixmap(QStringLiteral("step_loading"), QSize(48, 48)));
  PanelLook::label(loadScanView_, QStringLiteral("Looking for browsers and their data…"), CommUti::lightFont(14),
                   PanelLook::grey(), QRect(0, 304, kWidth, 22), Qt::AlignCenter);
}

void InternetViewController::buildDetailView() {
  detailView_ = new RightBgView(this);
  detailView_->setGeometry(0, 0, kWidth, kHeight);
  backHomeButton_ = PanelLook::iconButton(detailView_, QStringLiteral("back"), PanelLook::backButtonFrame());
  backHomeButton_->setToolTip(QStringLiteral("Back"));
  connect(backHomeButton_, &QAbstractButton::clicked, this, [this] { backHomeButtonAction(); });
  PanelLook::screenTitle(detailView_, QStringLiteral("Browser Cleaner"), PanelLook::kTitleAfterBack);

  detailBGView_ = new QWidget(detailView_);
  detailBGView_->setGeometry(0, 60, kWidth, 440);

  leftTableView_ = new BroTableView(detailBGView_);
  // The left list ends at x 256, leaving a 12-pixel gap before the right list at 268. Both end at
  // y 432, inside the 440-pixel-high detailBGView_.
  leftTableView_->setGeometry(24, 8, 232, 424);
  leftModel_ = new BrowserListModel(true, this);
  leftTableView_->setModel(leftModel_);
  leftTableView_->verticalHeader()->setDefaultSectionSize(44);
  leftTableView_->setColumnWidth(BrowserListModel::kSelect, 40);
  leftTableView_->horizontalHeader()->setStretchLastSection(true);
  leftTableView_->setItemDelegateForColumn(BrowserListModel::kSelect,
                                           new BrowerButtonCell(BrowserListModel::kImageRole, leftTableView_));
  auto* leftName = new BrowerImageAndTextCell(BrowserListModel::kTitleRole, BrowserListModel::kIconRole, leftTableView_);
  leftName->setIconSize(QSize(32, 32));
  leftName->setTitle(QString(), 160, false, false);
  leftTableView_->setItemDelegateForColumn(BrowserListModel::kName, leftName);

  nameLabel_ = PanelLook::label(detailBGView_, QString(), CommUti::regularFont(16), PanelLook::white(),
                                QRect(276, 8, 300, 24));
  // As wide as the item list below it: the profile note is read whole.
  nodeLabel_ = PanelLook::label(detailBGView_, QStringLiteral("Tick the data to remove."), CommUti::lightFont(12),
                                PanelLook::grey(), QRect(276, 34, 420, 18));

  rightTableView_ = new BroTableView(detailBGView_);
  rightTableView_->setGeometry(268, 60, 428, 372);
  rightModel_ = new BrowserListModel(false, this);
  rightTableView_->setModel(rightModel_);
  rightTableView_->verticalHeader()->setDefaultSectionSize(40);
  rightTableView_->setColumnWidth(BrowserListModel::kSelect, 40);
  // Item names are short; the size column keeps room for a count of millions.
  rightTableView_->setColumnWidth(BrowserListModel::kName, 208);
  rightTableView_->horizontalHeader()->setStretchLastSection(true);
  rightTableView_->setItemDelegateForColumn(BrowserListModel::kSelect,
                                            new BrowerButtonCell(BrowserListModel::kImageRole, rightTableView_));
  auto* rightName =
      new BrowerImageAndTextCell(BrowserListModel::kTitleRole, BrowserListModel::kIconRole, rightTableView_);
  rightName->setIconSize(QSize(16, 16));
  rightName->setTitle(QString(), 180, false, false);
  rightTableView_->setItemDelegateForColumn(BrowserListModel::kName, rightName);
  auto* rightSize =
      new BrowerImageAndTextCell(BrowserListModel::kTitleRole, BrowserListModel::kIconRole, rightTableView_);
  rightSize->setTitle(QString(), 160, true, true);
  rightTableView_->setItemDelegateForColumn(BrowserListModel::kSize, rightSize);

  leftTableView_->setAccessibleName(QStringLiteral("Browsers"));
  rightTableView_->setAccessibleName(QStringLiteral("Data to remove"));
  // The tick is toggled before the row is chosen. A click on a browser's check box therefore also
  // makes that browser current, which resets the item row to -1 and reloads both lists.
  connect(leftTableView_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (i.column() == BrowserListModel::kSelect) selectBrower(leftTableView_, i.row());
    selectLeftRow(i.row());
  });
  connect(rightTableView_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (i.column() == BrowserListModel::kSelect) selectBrower(rightTableView_, i.row());
    selectRightRow(i.row());
  });
  // The arrows choose a row as a click on it does.
  connect(leftTableView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    if (i.isValid() && i.row() != leftTableView_->rowNum()) selectLeftRow(i.row());
  });
  connect(rightTableView_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    if (i.isValid() && i.row() != rightTableView_->rowNum()) selectRightRow(i.row());
  });

  // This label belongs to detailView_ rather than detailBGView_, so it stays visible when
  // scanFinished hides the lists after finding nothing.
  noBrowserLabel_ = PanelLook::wrappingLabel(
      detailView_, QStringLiteral("No supported browser was found on this computer."),
      CommUti::lightFont(14), PanelLook::grey(), QRect(120, 270, kWidth - 240, 60));
  noBrowserLabel_->setAlignment(Qt::AlignCenter);
  noBrowserLabel_->hide();

  cleanButton_ = PanelLook::mainButton(detailView_, QStringLiteral("Clean"), QRect(528, 518, 168, 46));
  connect(cleanButton_, &QAbstractButton::clicked, this, [this] { cleanButtonAction(); });
}

// Dialogs are presented over the top-level window rather than over this screen.
QWidget* InternetViewController::mainWindow() const { return window(); }

// Exactly one page is visible at a time. The spinner timer runs only on the scanning page, and the
// help button is raised so it stays above whichever page is shown.
void InternetViewController::showPage(Page page) {
  page_ = page;
  scanView_->setVisible(page == Page::Start);
  loadScanView_->setVisible(page == Page::Scanning);
  detailView_->setVisible(page == Page::Lists);
  backHomeButton_->setVisible(page == Page::Lists);
  cleanButton_->setVisible(page == Page::Lists);
  if (page == Page::Scanning) loadTimer_.start();
  else loadTimer_.stop();
  aboutButton_->raise();
}

void InternetViewController::backHomeButtonAction() {
  // While a scan, clean or close is running, Back does nothing, so the lists cannot be left with
  // work under way. The found browsers are kept until the next scan clears them.
  if (isBusy()) return;
  showPage(Page::Start);
}

// Back in the end-of-clean dialog behaves as this screen's own Back button does.
void InternetViewController::cleanEndBackHomeButtonAction() { backHomeButtonAction(); }

void InternetViewController::aboutButtonAction() {
  // The guide's page about this screen.
  const QString link = JXLinkUrl::GuidePage(QStringLiteral("browser-cleaner.html"));
  // Nothing opens when the guide gives no link or no openUrl service is set.
  if (!link.isEmpty() && services_.openUrl) services_.openUrl(QUrl(link));
}
