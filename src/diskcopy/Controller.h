#pragma once
#include "EumeRoot.h"
#include "FileNode.h"

#include <QObject>
#include <functional>

// The listener of a tick-tree controller; every call comes on the GUI thread.
class ControllerDelegate {
 public:
  virtual ~ControllerDelegate() = default;
  virtual void reloadTreeList() {}
  virtual void changeProgressWithPoint(int /*percent*/, const QString& /*path*/) {}
  virtual void changeSelectAllButtonState() {}
  virtual void endScanFiles() {}
  virtual void copyFileScanFiles() {}
  // Around every change to the tree's rows, as EumeRootDelegate has them.
  virtual void nodesAboutToBeAdded(const FileNodePtr& /*father*/, int /*first*/, int /*last*/) {}
  virtual void nodesAdded(const FileNodePtr& /*father*/) {}
  virtual void nodesAboutToBeRemoved(const FileNodePtr& /*father*/, int /*first*/, int /*last*/) {}
  virtual void nodesRemoved(const FileNodePtr& /*father*/) {}
};

// Keeps the ticks of a file tree consistent (a tick goes down to every listed descendant and up
// through the fathers as ticked, partly ticked or unticked) and runs the listings behind it.
class Controller : public QObject, public EumeRootDelegate {
  Q_OBJECT
 public:
  explicit Controller(QObject* parent = nullptr);
  void setADelegate(ControllerDelegate* d) { aDelegate_ = d; }

  // Lists rootPath into arr. With copyAll the end of the listing is reported as
  // copyFileScanFiles (copyFiles set) or endScanFiles; without it nothing is reported.
  void eumeAllRootFileNodeWithRootArr(const FileNodeArray& arr, const QString& rootPath, bool copyAll,
                                      bool copyFiles);
  void getNodeListWithFaterNode(const FileNodePtr& node);
  const FileNodeArray& aRootArr() const { return aRootArr_; }
  // Takes a tree built before, without listing.
  void setARootArr(const FileNodeArray& arr) { aRootArr_ = arr; }

  // Down: the node and every listed descendant take the state (1 for any non-zero value).
  void changeSelectWithNode(const FileNodePtr& node, quint64 state);
  static void changeChildrenFilNodeStateWithFileNode(const FileNodePtr& node, quint64 state);
  // Up: each father becomes 1 when all its children are ticked, 2 when some are ticked or partly
  // ticked, else 0, up to the root.
  void changeFatherNodeSelectStateWithFileNode(const FileNodePtr& node, quint64 state);
  static void carryUp(const FileNodePtr& node);
  void changeSelectAllButtonState();
  void selectAllFileNode(bool select);
  void reloadTree();
  // Shows the node in the file manager (as the invoking user).
  void openFileWithFileNode(const FileNodePtr& node);
  void setRevealForTesting(std::function<bool(const QString&)> reveal) { reveal_ = std::move(reveal); }

  float getProgress() const { return eumeRoot_ ? eumeRoot_->getProgress() : 0; }
  bool isScanning() const { return eumeRoot_ && eumeRoot_->isScanning(); }
  void stopScan();
  EumeRoot* eumeRoot() const { return eumeRoot_; }

  void endScan() override;
  void endEumeNode() override;
  void nodesAboutToBeAdded(const FileNodePtr& father, int first, int last) override;
  void nodesAdded(const FileNodePtr& father) override;
  void nodesAboutToBeRemoved(const FileNodePtr& father, int first, int last) override;
  void nodesRemoved(const FileNodePtr& father) override;

 private:
  EumeRoot* ensureEumeRoot();

  FileNodeArray aRootArr_;
  bool isCopyAllFiles_ = false;
  bool isCopyFiles_ = false;
  EumeRoot* eumeRoot_ = nullptr;
  ControllerDelegate* aDelegate_ = nullptr;
  std::function<bool(const QString&)> reveal_;
};
