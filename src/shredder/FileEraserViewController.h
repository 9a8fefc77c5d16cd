#pragma once
#include <QSet>
#include "CustomTableView.h"
#include "DragView.h"
#include "FileChooserDialog.h"
#include "FileEraserFailViewController.h"
#include "FileEraserProgressViewController.h"
#include "FileEraserSortVC.h"
#include "FileEraserSuccessViewController.h"
#include "FileObj.h"
#include "HistoryViewController.h"
#include "MAAttachedWindow.h"
#include "MakeSureFileEraserViewControoler.h"
#include "LeftOutViewController.h"
#include "NTFSViewController.h"
#include "RemoveFileAndFolder.h"
#include "ScreenContracts.h"
#include "SetEraserLevelVC.h"
#include "SortMenuPopup.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class FileEraserListModel;
class QLabel;
class RightBgView;
class TCImageButton;
class TextImageButton;

// The "Erase Files" screen. The user adds files and folders (own chooser or drop), ticks the ones
// to erase, sorts the list and presses "Erase Now": confirmation, progress with elapsed time, the
// engine, the history record, the result dialog, and back to the empty state. The level and
// history panels slide in over the screen.
//
// Split by concern: FileEraserViewController.cpp (layout, panels, help), FileEraserList.cpp
// (adding, list, ticking, sort, context menu), FileEraserRun.cpp (the erasure run).
class FileEraserViewController : public QWidget,
                                 public DragViewDelegate,
                                 public CustomTableViewDelegate,
                                 public MakeSureFileEraserVCDelegate,
                                 public RemoveFileAndFolderDelegate,
                                 public FileEraserSortVCDelegate,
                                 public SetEraserLevelVCDelegate,
                                 public HistoryVCDelegate,
                                 public FileEraserProVCDelegate,
                                 public FileChooserDialogDelegate {
  Q_OBJECT
 public:
  // Desktop services the screen uses; tests record them instead.
  struct Services {
    std::function<bool(const QString&)> openFile;
    std::function<bool(const QString&)> revealFile;
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(const QString&)> alert;
  };

  // ShownFirst makes only what the empty screen shows; the list and its controls follow with
  // finishBuilding(), called by the owner once the first frame is up or by the screen itself the
  // moment it needs them.
  enum class Build { Whole, ShownFirst };
  explicit FileEraserViewController(QWidget* parent = nullptr, Build build = Build::Whole);
  // The artwork the empty screen shows, by name and size (see Images::prefetch).
  static QList<std::pair<QString, QSize>> shownFirstArtwork();
  void finishBuilding();
  ~FileEraserViewController() override;
  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }

  // Adding.
  void selectFileButtonAction(QObject* sender) override;
  void viewDragAction(const QStringList& paths) override;
  void fileChooserDidChoose(const QStringList& paths) override;
  // Adds a chosen path; false when it was refused or already listed.
  bool addFileToArr(const QString& path, bool isDir);
  void showNTFSWindow();
  // Names the items left out of the list for their file system, and why.
  void showLeftOutWindow(const QStringList& lines);

  // List.
  void selectListButton(int row);
  void setAllSelectOrNoSelect();
  void changeSelectAllButtonState();
  int returnSelectAllState();
  void emptyListButtonAction();
  void openFileButton();

  // Context menu.
  void listRightMouseDown(QMouseEvent* event) override;
  void openFinderWhenClickItems(const FileObjPtr& item);
  void showInFinderWhenClickItems(const FileObjPtr& item);

  // Sort.
  void sortButtonAction();
  void closeMattachedWindow();
  void mouseEixtView(bool exited) override;
  void selectSortbyType(int sortType, int sortAD) override;

  // Panels and help.
  void setButtonAction();
  void closeSetEraserLevelView() override;
  void historyButtonAction();
  void closeHistoryView() override;
  void changeHistoryButtonState();
  void aboutButtonAction();

  // Erasing.
  void eraserNowButtonAction();
  void makeSureToEraserSelectFiles() override;
  void doEraserSelectFiles();
  void cancelEraserButtonAction(QObject* sender) override;
  void cancelShred();
  void removeProgress(float percent, const QString& path, int index) override;
  void haveFailEraser() override;
  void removeObjEnd(const FileObjList& processed) override;
  void setEraserTime();
  void stopEraserTimer();
  void showProgressValue();
  // "%.0f:%@:%@": hours, then minutes and seconds with two digits (3725 s → "1:02:05").
  static QString elapsedText(int seconds);

  // State and parts, for the main window and tests.
  const FileObjList& valueArr() const { return valueArr_; }
  const FileObjList& deleteErrorArr() const { return deleteErrorArr_; }
  int aSelectAllState() const { return aSelectAllState_; }
  int sortType() const { return sortType_; }
  int sortAD() const { return sortAD_; }
  bool isListState() const { return listShown_; }
  RightBgView* mainView() const { return mainView_; }
  QWidget* listView() const { return listView_; }
  DragView* drayView() const { return drayView_; }
  DragView* listDragView() const { return listDragView_; }
  CustomTableView* valueTableView() const { return valueTableView_; }
  FileEraserListModel* listModel() const { return model_; }
  QLabel* selectCountLabel() const { return selectCountLabel_; }
  TCImageButton* selectAllButton() const { return selectAllButton_; }
  TextImageButton* eraserFileButton() const { return eraserFileButton_; }
  TextImageButton* mainAddButton() const { return mainAddButton_; }
  TCImageButton* emptyButton() const { return emptyButton_; }
  TCImageButton* listAddButton() const { return listAddButton_; }
  TCImageButton* sortButton() const { return sortButton_; }
  TCImageButton* historyButton() const { return historyButton_; }
  TCImageButton* setButton() const { return setButton_; }
  TCImageButton* helpButton() const { return helpButton_; }
  QWidget* setEraserLevelView() const { return setEraserLevelView_; }
  QWidget* historyView() const { return historyView_; }
  SetEraserLevelVC* setEraserLevelVC() const { return setEraserLevelVC_; }
  HistoryViewController* historyVC() const { return historyVC_; }
  FileEraserSortVC* fileEraserSortVC() const { return sortPopup_.menu(); }
  MAAttachedWindow* sortAttachedWindow() const { return sortPopup_.window(); }
  QMenu* contextMenu() const { return contextMenu_; }
  FileChooserDialog* chooser() const { return chooser_; }
  MakeSureFileEraserViewControoler* makeSureVC() const { return makeSureVC_; }
  FileEraserProgressViewController* fileEraserProVC() const { return fileEraserProVC_; }
  FileEraserSuccessViewController* fileEraserSuccessVC() const { return fileEraserSuccessVC_; }
  FileEraserFailViewController* fileEraserFailVC() const { return fileEraserFailVC_; }
  NTFSViewController* ntfsVC() const { return ntfsVC_; }
  LeftOutViewController* leftOutVC() const { return leftOutVC_; }
  RemoveFileAndFolder* removeFileAndFolder() const { return removeFileAndFolder_.get(); }
  int eraserTimeR() const { return eraserTimeR_; }

  // Tests: the srm the runs use, the desktop services, and slides without animation.
  void setSrmPathForTesting(const QString& path) { srmPath_ = path; }
  void setServicesForTesting(Services services) { services_ = std::move(services); }
  void setSlideDurationForTesting(int ms) { slideMs_ = ms; }

 private:
  void buildMainView();
  void buildListView();
  void buildTopButtons();
  void showListState();
  void showEmptyState();
  void slide(QWidget* view, const QPoint& to, std::function<void()> done = {});
  void slideInPanel(QWidget* container, QWidget* panel);
  void reloadList();
  QWidget* mainWindow() const;
  FileObjList tickedItems() const;

  MainWindowSuperDelegate* superDelegate_ = nullptr;
  Services services_;
  QString srmPath_;
  int slideMs_ = 500;
  bool listShown_ = false;

  RightBgView* mainView_ = nullptr;
  QWidget* listView_ = nullptr;
  DragView* drayView_ = nullptr;
  DragView* listDragView_ = nullptr;
  CustomTableView* valueTableView_ = nullptr;
  FileEraserListModel* model_ = nullptr;
  QLabel* selectCountLabel_ = nullptr;
  TCImageButton* selectAllButton_ = nullptr;
  TextImageButton* eraserFileButton_ = nullptr;
  TextImageButton* mainAddButton_ = nullptr;
  TCImageButton* emptyButton_ = nullptr;
  TCImageButton* listAddButton_ = nullptr;
  TCImageButton* sortButton_ = nullptr;
  TCImageButton* historyButton_ = nullptr;
  TCImageButton* setButton_ = nullptr;
  TCImageButton* helpButton_ = nullptr;
  QWidget* setEraserLevelView_ = nullptr;
  QWidget* historyView_ = nullptr;

  int aSelectAllState_ = 0;
  FileObjList valueArr_;
  // The paths in valueArr_: a drop of many files checks each against it at once.
  QSet<QString> listedUrls_;
  bool isCancel_ = false;
  bool isFailedEraser_ = false;
  FileObjList deleteErrorArr_;
  std::unique_ptr<RemoveFileAndFolder> removeFileAndFolder_;
  SortMenuPopup sortPopup_;
  int sortType_ = 0;
  int sortAD_ = 0;
  QPointer<SetEraserLevelVC> setEraserLevelVC_;
  QPointer<HistoryViewController> historyVC_;
  QPointer<QMenu> contextMenu_;
  QPointer<FileChooserDialog> chooser_;
  QPointer<MakeSureFileEraserViewControoler> makeSureVC_;
  QPointer<FileEraserProgressViewController> fileEraserProVC_;
  QPointer<FileEraserSuccessViewController> fileEraserSuccessVC_;
  QPointer<FileEraserFailViewController> fileEraserFailVC_;
  QPointer<NTFSViewController> ntfsVC_;
  QPointer<LeftOutViewController> leftOutVC_;
  QTimer eraserTimer_;
  int eraserTimeR_ = 0;
};
