#pragma once
#include "APFSScanViewController.h"
#include "BroTableView.h"
#include "BrowerObj.h"
#include "CleanerInterEndViewController.h"
#include "CloseBrowerViewController.h"
#include "InternetCleaner.h"
#include "RightBgView.h"
#include "RunningApplications.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class BrowserListModel;
class QLabel;

class TCImageButton;
class TextImageButton;

// The "Browser Cleaner" screen. Scan finds the installed browsers and sizes or counts the data
// each keeps; the user ticks browsers and items in two linked lists; Clean removes the ticked
// data. A browser that runs is closed first, only after the user chose "Close". The search, the
// sizes, closing browsers and the clean itself run off the GUI thread.
//
// Split by concern: InternetViewController.cpp (pages and layout), InternetLists.cpp (the lists
// and ticking), InternetRun.cpp (scan, closing browsers, clean).
class InternetViewController : public QWidget, public CloseBrowerVCDelegate {
  Q_OBJECT
 public:
  // What the screen asks of the system; tests give their own.
  struct Services {
    std::function<InternetCleaner::Environment()> environment;
    std::function<QList<RunningApplicationPtr>()> runningApplications;
    // Ends the given processes and waits for them (runs off the GUI thread).
    std::function<bool(const QList<RunningApplicationPtr>&)> closeApplications;
    std::function<bool(const QUrl&)> openUrl;
  };

  explicit InternetViewController(QWidget* parent = nullptr);
  ~InternetViewController() override;

  // Buttons.
  void checkOpenBrower();
  void cleanButtonAction();
  void backHomeButtonAction();
  void cleanEndBackHomeButtonAction();
  void aboutButtonAction();
  // A check box was clicked in one of the lists.
  void selectBrower(BroTableView* table, int row);
  void closeBrowerButtonAction() override;

  // Scan and clean.
  void getBrowserArr();
  void doAction();
  void cleanBrowerFiles();

  // Lists.
  void selectLeftRow(int row);
  void selectRightRow(int row);
  void changeDetail();
  void changeCleanButtonState();

  // State and parts, for tests.
  enum class Page { Start, Scanning, Lists };
  Page page() const { return page_; }
  bool isBusy() const { return scanning_ || cleaning_ || closing_; }
  const QList<BrowerObjPtr>& browserArr() const { return browserArr_; }
  int broSelectIndex() const { return broSelectIndex_; }
  bool isClose() const { return isClose_; }
  bool isCanClick() const { return isCanClick_; }
  const QList<RunningApplicationPtr>& allOpenId() const { return allOpenId_; }
  BroTableView* leftTableView() const { return leftTableView_; }
  BroTableView* rightTableView() const { return rightTableView_; }
  BrowserListModel* leftModel() const { return leftModel_; }
  BrowserListModel* rightModel() const { return rightModel_; }
  TextImageButton* cleanButton() const { return cleanButton_; }
  TextImageButton* scanButton() const { return scanButton_; }
  TCImageButton* backHomeButton() const { return backHomeButton_; }
  TCImageButton* aboutButton() const { return aboutButton_; }
  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* nodeLabel() const { return nodeLabel_; }
  // Shown instead of the lists when the scan found no supported browser.
  QLabel* noBrowserLabel() const { return noBrowserLabel_; }
  QWidget* scanView() const { return scanView_; }
  QWidget* detailView() const { return detailView_; }
  QWidget* loadScanView() const { return loadScanView_; }
  CloseBrowerViewController* closeBroVC() const { return closeBroVC_; }
  APFSScanViewController* apfsScanVC() const { return apfsScanVC_; }
  CleanerInterEndViewController* cleanerEndVC() const { return cleanerEndVC_; }
  void setServicesForTesting(Services services) { services_ = std::move(services); }

 private:
  enum class Pending { None, Scan, Clean };
  struct CleanOutcome {
    BrowerObjPtr item;
    bool ok = false;
    QString newSize;
    ToGetDB::Trouble trouble;  // why it was not cleaned
    QString profileNote;       // which profile was cleaned, when the browser keeps several
  };

  void buildScanView();
  void buildLoadScanView();
  void buildDetailView();
  void showPage(Page page);
  QWidget* mainWindow() const;
  void reloadTables();
  BrowerObjPtr selectedBrowser() const;
  static int stateOfItems(const BrowerObj& browser);
  // The running browsers (with only, just those of these keys): the user's processes whose
  // program is a browser, and whichever process holds a browser's profile lock, a browser run
  // under another program name included. names receives the browsers, each once, also those
  // whose profile is held by a process the user cannot close.
  QList<RunningApplicationPtr> runningBrowsers(const QSet<QString>* only, QStringList* names) const;
  void askToClose(Pending next);
  void scanFinished(const QList<BrowerObjPtr>& found);
  void cleanFinished(const QList<CleanOutcome>& outcomes);

  Services services_;
  Page page_ = Page::Start;
  RightBgView* scanView_ = nullptr;
  RightBgView* loadScanView_ = nullptr;
  RightBgView* detailView_ = nullptr;
  QWidget* detailBGView_ = nullptr;
  QLabel* loadImageView_ = nullptr;
  QTimer loadTimer_;
  int loadAngle_ = 0;
  BroTableView* leftTableView_ = nullptr;
  BroTableView* rightTableView_ = nullptr;
  BrowserListModel* leftModel_ = nullptr;
  BrowserListModel* rightModel_ = nullptr;
  TextImageButton* cleanButton_ = nullptr;
  TextImageButton* scanButton_ = nullptr;
  TCImageButton* backHomeButton_ = nullptr;
  TCImageButton* aboutButton_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLabel* nodeLabel_ = nullptr;
  QLabel* noBrowserLabel_ = nullptr;

  QList<BrowerObjPtr> browserArr_;
  int broSelectIndex_ = 0;
  QList<RunningApplicationPtr> allOpenId_;
  QStringList openNames_;  // the browsers of allOpenId_ and those whose profile is held
  bool isClose_ = false;
  bool isCanClick_ = true;
  Pending pending_ = Pending::None;
  bool scanning_ = false;
  bool cleaning_ = false;
  bool closing_ = false;
  std::shared_ptr<std::atomic_bool> cancel_;
  QFutureWatcher<QList<BrowerObjPtr>> scanWatcher_;
  QFutureWatcher<QList<CleanOutcome>> cleanWatcher_;
  QFutureWatcher<bool> closeWatcher_;
  QPointer<CloseBrowerViewController> closeBroVC_;
  QPointer<APFSScanViewController> apfsScanVC_;
  QPointer<CleanerInterEndViewController> cleanerEndVC_;
};
