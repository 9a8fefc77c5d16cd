#pragma once
#include "Animation.h"
#include "DragOneFileView.h"
#include "DuplicateFilesOpt.h"
#include "DuplicateOutlineModel.h"
#include "DuplicateRemoval.h"
#include "DuplicationDetFailViewController.h"
#include "DuplicationDetProgressViewController.h"
#include "DuplicationDetSuccessViewController.h"
#include "MarkSureDeleteVC.h"
#include "NewOutlineView.h"
#include "SafeFs.h"
#include "ScanProgress.h"
#include "ThreadWorker.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <deque>
#include <mutex>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenu;
class ProgressView;
class TCImageButton;
class TextImageButton;

class SameFileDeleteViewControllerDelegate {
 public:
  virtual ~SameFileDeleteViewControllerDelegate() = default;
  virtual void changeToProgressView() {}
  virtual void changeToDetailView() {}
  virtual void backButtonAction() {}
  virtual void pereviewFileWithFileNodePath(const QString& /*path*/) {}
};

// The Duplicate Finder's work: the folder choice, the scan on a worker thread with its progress,
// the result outline in six categories with its ticks, and the removal of the ticked copies.
// Its three pages (start, progress, result) are shown by the container (DuplicateViewController).
//
// Split by concern: SameFileDeleteViewController.cpp (pages and layout), SameFileDeleteScan.cpp
// (choice and scan), SameFileDeleteList.cpp (outline, ticks, menu), SameFileDeleteRemove.cpp
// (removal).
class SameFileDeleteViewController : public QWidget,
                                     public DragOneFileViewDelegate,
                                     public NewOutlineViewDelegate,
                                     public MarkSureDeleteWCDelegate,
                                     public DuplicationDetVCDelegate {
  Q_OBJECT
 public:
  // What the screen asks of the system; tests give their own.
  struct Services {
    // The folder the user chose ("Choose a path to search"), or empty.
    std::function<QString(QWidget* window, const QString& start)> chooseFolder;
    // "Are you sure you want to delete all the duplicate files?": true on "OK".
    std::function<bool(QWidget* window)> confirmDeleteAll;
    // Checks one ticked copy again and removes it for good, or says why it stays (runs on the
    // removal's worker thread).
    std::function<DuplicateRemoval::Outcome(const DuplicateRemoval::Item& item)> removeItem;
    std::function<bool(const QString& path)> openFile;
    std::function<bool(const QString& path)> revealFile;
    std::function<bool(const QUrl& url)> openUrl;
  };

  explicit SameFileDeleteViewController(QWidget* parent = nullptr);
  ~SameFileDeleteViewController() override;

  void setDelegate(SameFileDeleteViewControllerDelegate* d) { delegate_ = d; }
  void setServicesForTesting(const Services& s) { services_ = s; }
  Services& services() { return services_; }

  // Pages: 0 start, 1 progress, 2 result.
  void showPage(int index);
  QWidget* fristView() const { return fristView_; }
  QWidget* progressageView() const { return progressageView_; }
  QWidget* detailView() const { return detailView_; }

  // Actions.
  void clickScanBtn();
  void searchBtnClicked();
  void stopScanBtnClicked();
  void removeBtnClicked();
  void segmentSelect(int index);
  void setAllSelectOrNoSelect();
  void aboutButtonAction();
  void backButtonActionClicked();
  void updatePathString(const QString& path);
  // A click in the check-box column.
  void checkboxClicked(const TreeNodePtr& node);

  // Callbacks.
  void viewDragAction(const QString& folder) override;
  void listRightMouseDown(QMouseEvent* event) override;
  void deleteFileButtonAction() override;
  void cancelDetDuplicationButtonAction() override;
  void getPrograss();
  // The menu for a leaf ("Open", "Reveal in Folder"); null for anything else.
  QMenu* contextMenuFor(const TreeNodePtr& node);

  // Worker entries and their ends.
  Q_INVOKABLE void searchDuplicateFiles(const QVariant& path, ThreadWorker* worker);
  Q_INVOKABLE void searchFinished();
  Q_INVOKABLE void deleteDupFiles(const QVariant& argument, ThreadWorker* worker);
  Q_INVOKABLE void deleteFinished();

  // State and parts, for tests.
  DuplicateOutlineModel* model() const { return model_; }
  NewOutlineView* outline() const { return outline_; }
  QString searchPath() const { return searchPath_; }
  bool bSearchFinished() const { return bSearchFinished_; }
  bool isRemoving() const { return removing_; }
  bool isStopScan() const { return isStopScan_; }
  float shownProgress() const { return shownProgress_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* summaryLabel() const { return summaryLabel_; }
  QLabel* nameTextStr() const { return nameTextStr_; }
  QLabel* noValuewView() const { return noValuewView_; }
  // How many folders and files the last scan could not look into ("" when none), and its label.
  static QString leftOutText(uint64_t folders, uint64_t files);
  QLabel* leftOutLabel() const { return leftOutLabel_; }
  QAbstractButton* headerBox() const { return button_; }
  QString headerBoxImage() const { return headerBoxImage_; }
  TextImageButton* deleteButton() const { return deleteButton_; }
  TextImageButton* stopScanButton() const { return stopScanButton_; }
  ProgressView* progressBar() const { return progressBar_; }
  Animation* animation() const { return animation_; }
  DragOneFileView* dragView() const { return dragView_; }
  DuplicationDetProgressViewController* progressDialog() const { return dupliDetProVC_; }
  DuplicationDetFailViewController* failDialog() const { return dupliDetFailVC_; }
  DuplicationDetSuccessViewController* successDialog() const { return dupliDetSucVC_; }
  uint64_t lastFreedBytes() const { return freedBytes_; }
  bool pollRunning() const { return newTimer_.isActive(); }
  // The scan's progress source, replaceable in tests: the engine's percentage.
  void setProgressSourceForTesting(std::function<unsigned()> source) { progressSource_ = std::move(source); }
  // An icon per kind of file, looked up once.
  QIcon iconForPath(const QString& path, const QString& extension);

 private:
  void buildFristView();
  void buildProgressageView();
  void buildDetailView();
  void getPathForSreachDuplicate();
  void delayBtnChangeStateTime();
  void backViewForAnimation();
  void delDuplicateItems();
  void alertCanNotRemoveSome();
  void changeAllSelectCheckBoxState();
  void setRemoveButtonState();
  void setHeaderBoxImage(const QString& image);
  void showSummary();
  void updateSummaryVisibility();
  void finishRemoval();
  void drainRemoveResults();
  void deleteFinishedAfterResults();
  QWidget* mainWindow() const { return window(); }

  SameFileDeleteViewControllerDelegate* delegate_ = nullptr;
  Services services_;
  QString searchPath_;
  std::unique_ptr<DuplicateFilesOpt> duplicateOpt_;
  std::unique_ptr<ThreadWorker> twDuplicateSearch_;
  // Written by the search's worker, read on this thread once the worker has returned.
  DuplicateOutlineModel::Categories foundCategories_;
  DuplicateFilesOpt::LeftOut foundLeftOut_;
  std::unique_ptr<ThreadWorker> twRemoveDupFiles_;
  DuplicateOutlineModel* model_ = nullptr;

  // Removal: the snapshot the worker reads, the leaves it stands for (GUI thread only).
  QList<DuplicateRemoval::Item> removeSnapshot_;
  // The remover of the run's thread that asks, while the worker removes: each of the run's
  // threads has its own.
  static thread_local DuplicateRemoval::Remover* runRemover_;
  // The most threads a removal runs on, and the copies each needs to be worth its start.
  static constexpr int kRemoveThreads = 4;
  static constexpr qsizetype kCopiesPerRemoveThread = 256;
  QList<TreeNodePtr> removeLeaves_;
  std::atomic<bool> bStopDelTask_{false};
  // What the worker found, file by file, taken in on this thread a slice at a time.
  struct RemoveResult {
    qsizetype index = 0;
    DuplicateRemoval::Outcome outcome;
    float percent = 0;
  };
  std::mutex removeResultsMutex_;
  std::deque<RemoveResult> removeResults_;
  // Results taken in per turn of the event loop, and the wait between turns while the worker is
  // behind.
  static constexpr size_t kRemoveSlice = 4096;
  static constexpr int kRemoveDrainInterval = 50;
  QTimer removeDrain_;
  bool removeJobDone_ = false;
  bool isClickStopRemove_ = false;
  // Each ticked copy that stayed, as shown, with the reason.
  QList<QPair<QString, QString>> removeStayed_;
  bool removeDenied_ = false;
  uint64_t freedBytes_ = 0;

  bool bSearchFinished_ = true;
  bool removing_ = false;
  bool isStopScan_ = false;
  bool duplicateScaned_ = false;
  ScanProgress scanProgress_;
  float shownProgress_ = 0;
  std::function<unsigned()> progressSource_;
  QTimer newTimer_;
  QString openItemPath_;
  QHash<QString, QIcon> iconCache_;

  QWidget* fristView_ = nullptr;
  QWidget* progressageView_ = nullptr;
  QWidget* detailView_ = nullptr;
  QLabel* titleLabel_ = nullptr;      // the searched folder on the start page
  QLabel* summaryLabel_ = nullptr;    // the summary line on the result page
  QLabel* nameTextStr_ = nullptr;
  QLabel* imageView_ = nullptr;
  QLabel* noValuewView_ = nullptr;
  QLabel* leftOutLabel_ = nullptr;
  DragOneFileView* dragView_ = nullptr;
  Animation* animation_ = nullptr;
  ProgressView* progressBar_ = nullptr;
  NewOutlineView* outline_ = nullptr;
  QAbstractButton* button_ = nullptr;
  QString headerBoxImage_ = QStringLiteral("checkbox_no");
  QButtonGroup* segment_ = nullptr;
  TextImageButton* mainAddButton_ = nullptr;
  TextImageButton* deleteButton_ = nullptr;
  TextImageButton* stopScanButton_ = nullptr;
  TCImageButton* backHomeButton_ = nullptr;
  TCImageButton* aboutButton_ = nullptr;
  QPointer<DuplicationDetProgressViewController> dupliDetProVC_;
  QPointer<DuplicationDetFailViewController> dupliDetFailVC_;
  QPointer<DuplicationDetSuccessViewController> dupliDetSucVC_;
};
