#pragma once
#include "Controller.h"
#include "FileNode.h"
#include "GetFilesSize.h"

#include <QModelIndex>
#include <QTimer>
#include <QWidget>

class CustemOutlineView;
class FolderSizes;
class FileTreeModel;
class QLabel;
class QProgressBar;
class TCImageButton;
class TextImageButton;

// Told by the chooser's list of its result and of its size count. Optional.
class ListFileViewControllerDelagate {
 public:
  virtual ~ListFileViewControllerDelagate() = default;
  virtual void closeWindowWithSelect(const FileNodeArray& /*arr*/, qint64 /*bytes*/, qint64 /*length*/) {}
  virtual void getSelectFilesSize(bool /*counting*/) {}
  virtual void cancelAndcloseWindow() {}
};

// The chooser's outline of a volume: tick boxes with three states, folders listed when first
// opened, "Cancel", "Refresh" and "Done". Listings run off the GUI thread and their rows are
// inserted in batches as they come in; while the root listing runs ("listing") the list ignores
// ticks, and a one-second timer watches for its end. Folder sizes fill in as they are counted. "Done" counts the ticked bytes off the GUI
// thread and then hands the tree over.
class ListFileViewController : public QWidget, public ControllerDelegate, public GetFilesSizeDelegate {
  Q_OBJECT
 public:
  explicit ListFileViewController(QWidget* parent = nullptr);
  void setDetagate(ListFileViewControllerDelagate* d) { detagate_ = d; }

  // Shows a tree built before (its ticks and opened folders as they were).
  void setArrForListWithArr(const FileNodeArray& arr, const QString& searchPath);
  // Lists a root afresh.
  void getRootNodeListWithPath(const QString& path);
  void doneButtonAction();
  void refreshButtonAction();
  void cancelButtonAction();
  void doShowLoadView();
  void doHiddenLoadView();
  void setAllSelectOrNoSelect();
  void changeSelectAllFiles(bool select);
  // A click in the tick column.
  void changeNodeState(const FileNodePtr& node);
  void outlineViewItemDidExpand(const QModelIndex& index);
  void outlineViewItemDidCollapse(const QModelIndex& index);
  void selectRow(const QModelIndex& index);
  void showDetailPage();

  // ControllerDelegate, GetFilesSizeDelegate.
  void reloadTreeList() override;
  void changeSelectAllButtonState() override;
  void allCopyFilesSize(qint64 bytes, qint64 length) override;
  void nodesAboutToBeAdded(const FileNodePtr& father, int first, int last) override;
  void nodesAdded(const FileNodePtr& father) override;
  void nodesAboutToBeRemoved(const FileNodePtr& father, int first, int last) override;
  void nodesRemoved(const FileNodePtr& father) override;

  const FileNodeArray& rootNodeArr() const { return rootNodeArr_; }
  QString searchPath() const { return searchPath_; }
  int selectAllButSt() const { return selectAllButSt_; }
  bool isScan() const { return isScan_; }
  qint64 selectedRow() const { return selectedRow_; }
  Controller* controller() const { return controller_; }
  FileTreeModel* model() const { return model_; }
  CustemOutlineView* outlineView() const { return outlineView_; }
  TextImageButton* doneButton() const { return doneButton_; }
  TextImageButton* refeshButton() const { return refeshButton_; }
  TextImageButton* cancelButton() const { return cancelButton_; }
  TCImageButton* selectAllBut() const { return selectAllBut_; }
  QWidget* waitView() const { return waitView_; }
  GetFilesSize* sizeCounter() const { return getFilesSize_; }
  FolderSizes* folderSizes() const { return folderSizes_; }
  QTimer* sortTimer() { return &sortTimer_; }

 private:
  void restoreExpansion(const FileNodeList& nodes);
  void setSelectAllImage(const char* name);
  // Starts the folder sizes of a new tree afresh.
  void newFolderSizes();

  CustemOutlineView* outlineView_ = nullptr;
  FileTreeModel* model_ = nullptr;
  TextImageButton* doneButton_ = nullptr;
  TextImageButton* refeshButton_ = nullptr;
  TextImageButton* cancelButton_ = nullptr;
  TCImageButton* selectAllBut_ = nullptr;
  QWidget* waitView_ = nullptr;
  QProgressBar* loadProView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  FileNodeArray rootNodeArr_;
  QTimer sortTimer_;
  qint64 selectedRow_ = -1;
  QString searchPath_;
  Controller* controller_ = nullptr;
  GetFilesSize* getFilesSize_ = nullptr;
  FolderSizes* folderSizes_ = nullptr;
  FileNodePtr addFather_;  // the rows being added: under this father (null: the roots), from…to
  int addFirst_ = 0;
  int addLast_ = -1;
  int selectAllButSt_ = 0;
  bool isScan_ = false;
  bool restoring_ = false;
  ListFileViewControllerDelagate* detagate_ = nullptr;
};
