#pragma once
#include "AMAppItem.h"
#include "CheckButtonCell.h"
#include "CustemSegmentVC.h"
#include "CustemTextField.h"
#include "FileEraserSortVC.h"
#include "MAAttachedWindow.h"
#include "MakeSureUninstallViewController.h"
#include "ScreenContracts.h"
#include "SortMenuPopup.h"
#include "UninstallItemIcon.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class CustomTableView;
class QLabel;
class SearchBgView;
class TCImageButton;
class TextImageButton;
class QTimer;
class UninstallHeaderCell;
class UninstallListModel;

// The "Uninstaller" screen: applications, widgets and plug-ins in three tabs; the user ticks
// some (or presses one row's trash icon), the related files are found off the GUI thread, the
// confirmation sheet shows them and runs the removal, and items leave the list once they are
// really gone. The sidebar stays locked while a removal runs.
//
// Split by concern: UninstallViewController.cpp (layout, help), UninstallList.cpp (tabs, ticking,
// search, sorting, sizes), UninstallRun.cpp (scans and the uninstall).
class UninstallViewController : public QWidget,
                                public MakeSureUninstallVCDelegate,
                                public CheckButtonCellDelegate,
                                public CustemTextFieldDelegate,
                                public FileEraserSortVCDelegate,
                                public CustemSegmentVCDelegate {
  Q_OBJECT
 public:
  // What the screen asks of the engine and the desktop; tests may give their own. The first
  // three run off the GUI thread.
  struct Services {
    // The items of tab 0, 1 or 2.
    std::function<QList<AMAppItemPtr>(int tab)> listTab;
    // The size text of an item (its file, folder or package).
    std::function<QString(const AMAppItemPtr& item)> sizeText;
    // The item's group: the item itself first, then its related files (and, for a package, the
    // other packages its removal takes).
    std::function<QList<AMAppItemPtr>(const AMAppItemPtr& item)> relatedFiles;
    // The groups of several items at once (one package-manager dry run for all); when empty,
    // relatedFiles answers item by item.
    std::function<QList<AMAppGroup>(const QList<AMAppItemPtr>& items)> relatedGroups;
    std::function<bool(const QUrl&)> openUrl;
  };

  // Without services (or with an empty one) the engine answers.
  explicit UninstallViewController(QWidget* parent = nullptr, Services services = {});
  ~UninstallViewController() override;
  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }

  // Set-up and scans.
  void begimScanFile();
  void getApplications();
  void refButtonAction();

  // Buttons.
  void aboutButtonAction();
  void sortButtonAction();
  void selectAllButtonAction();
  void uninstallAppButtonAction();
  // The trash icon of a row.
  void oneAppRemove(int row);
  void closeSearchButton();

  // Callbacks.
  void segmentSelectWithIndex(int index) override;
  void clickButtonAction(const QModelIndex& index) override;
  void beginToEnditForTextField() override;
  void controlTextDidChange();
  void controlTextDidEndEditing();
  void closeMattachedWindow();
  void mouseEixtView(bool exited) override;
  void selectSortbyType(int sortType, int sortAD) override;
  void uninstallWillStart() override;
  void completeCleanRelatedFiles() override;
  // A click on a header section.
  void didClickTableColumn(int column);
  // A click on a row.
  void shouldSelectRow(int row);

  // Internal steps, public for tests.
  void changeSelectAllButtonState();
  void showSelectListWindiwWith(const QList<QList<AMAppItemPtr>>& groups);

  // State and parts, for tests.
  int appsType() const { return appsType_; }
  bool isScan() const { return isScan_; }
  bool isPreparing() const { return preparing_; }
  bool isRemoving() const { return removing_; }
  bool isSort() const { return isSort_; }
  int selectRow() const { return selectRow_; }
  int sortType() const { return sortType_; }
  int sortAD() const { return sortAD_; }
  const QList<AMAppItemPtr>& showListArr() const { return showListArr_; }
  const QList<AMAppItemPtr>& fullList(int tab) const { return fullLists_[tab]; }
  const QList<AMAppItemPtr>& selection(int tab) const { return selections_[tab]; }
  CustemSegmentVC* typeSegment() const { return typeSegment_; }
  CustomTableView* listViewTabel() const { return listViewTabel_; }
  UninstallListModel* listModel() const { return model_; }
  UninstallHeaderCell* headerCell() const { return headerCell_; }
  QLabel* selectCountLabel() const { return selectCountLabel_; }
  TextImageButton* uninstallButton() const { return uninstallButton_; }
  TextImageButton* selectAllBut() const { return selectAllBut_; }
  TCImageButton* refButton() const { return refButton_; }
  TCImageButton* sortButton() const { return sortButton_; }
  TCImageButton* aboutButton() const { return aboutButton_; }
  TCImageButton* closeSearchButtonView() const { return closeSearchButton_; }
  CustemTextField* searchTextFiled() const { return searchTextFiled_; }
  QLabel* searchBarIcon() const { return searchBarIcon_; }
  FileEraserSortVC* fileEraserSortVC() const { return sortPopup_.menu(); }
  MAAttachedWindow* sortAttachedWindow() const { return sortPopup_.window(); }
  MakeSureUninstallViewController* makeSureUninstallVC() const { return makeSureUninstallVC_.get(); }
  // The plain text of the count line.
  QString selectCountText() const;
  QString appNameTitle() const;
  QLabel* busyLabel() const { return busyLabel_; }
  QLabel* emptyLabel() const { return emptyLabel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ScanResult {
    QList<AMAppItemPtr> lists[3];
    UninstallItemIcon::UserIcons userIcons;
  };
  struct GroupsResult {
    QList<QList<AMAppItemPtr>> groups;
    // The size text of each group's application, stored on the GUI thread.
    QList<QString> appSizes;
  };

  void buildList();
  void buildTopBar();
  void buildBottomBar();
  QWidget* mainWindow() const;
  void reloadList();
  void updateHeaderTitle();
  QList<AMAppItemPtr>& selectionOfTab() { return selections_[appsType_]; }
  void applyFilter();
  void requestSize(const AMAppItemPtr& item);
  void startScan(QList<int> tabs);
  void scanFinished();
  void prepareGroups(const QList<AMAppItemPtr>& items);
  void groupsFinished();
  void lockSidebar(bool locked);
  void setInert(bool inert);
  void setBusy(bool busy);
  void updateEmptyLabel();

  Services services_;
  MainWindowSuperDelegate* superDelegate_ = nullptr;
  bool sidebarLocked_ = false;

  QList<AMAppItemPtr> selections_[3];
  QList<AMAppItemPtr> fullLists_[3];
  QList<AMAppItemPtr> showListArr_;
  int appsType_ = 0;
  int selectRow_ = -1;
  bool isScan_ = false;
  bool isSort_ = false;
  bool isUninsatllOne_ = false;
  int sortColumn_ = -1;
  int sortType_ = 0;
  int sortAD_ = 0;
  bool preparing_ = false;
  bool removing_ = false;
  // What the running uninstall was asked to remove, held by identity.
  QList<AMAppItemPtr> uninstallItems_;
  int uninstallTab_ = 0;
  QList<int> scanTabs_;
  // Rows ticked before a rescan that stay ticked when they are still there (by path).
  QStringList keepTicked_[3];

  CustemSegmentVC* typeSegment_ = nullptr;
  CustomTableView* listViewTabel_ = nullptr;
  UninstallListModel* model_ = nullptr;
  UninstallHeaderCell* headerCell_ = nullptr;
  QLabel* selectCountLabel_ = nullptr;
  TextImageButton* uninstallButton_ = nullptr;
  TextImageButton* selectAllBut_ = nullptr;
  TCImageButton* refButton_ = nullptr;
  TCImageButton* sortButton_ = nullptr;
  TCImageButton* aboutButton_ = nullptr;
  TCImageButton* closeSearchButton_ = nullptr;
  SearchBgView* searchBg_ = nullptr;
  CustemTextField* searchTextFiled_ = nullptr;
  QLabel* searchBarIcon_ = nullptr;
  QLabel* busyLabel_ = nullptr;
  QLabel* emptyLabel_ = nullptr;
  QTimer* busyTimer_ = nullptr;
  int busyStep_ = 0;
  SortMenuPopup sortPopup_;
  std::unique_ptr<MakeSureUninstallViewController> makeSureUninstallVC_;
  QFutureWatcher<ScanResult> scanWatcher_;
  QFutureWatcher<GroupsResult> groupsWatcher_;
};
