#pragma once
#include "FileNode.h"

#include <QFuture>
#include <QObject>
#include <atomic>

// Told on the GUI thread when a root listing has ended and when a folder's children have come in.
class EumeRootDelegate {
 public:
  virtual ~EumeRootDelegate() = default;
  virtual void endScan() {}
  virtual void endEumeNode() {}
  // Around each batch of nodes added: count nodes go in at first among the children of father
  // (the root array when father is null). A view inserts rows for them and is never reset.
  virtual void nodesWillBeAdded(const FileNodePtr& /*father*/, int /*first*/, int /*count*/) {}
  virtual void nodesAdded() {}
};

// Lists a volume's root entries into a root array, and a folder's children the first time it is
// opened. The reading runs on a pool thread; nodes are added to the tree on the GUI thread only,
// so the list may read the tree at any time. Ending the object stops and waits for its work.
class EumeRoot : public QObject {
  Q_OBJECT
 public:
  explicit EumeRoot(QObject* parent = nullptr);
  ~EumeRoot() override;
  void setEumeDelegate(EumeRootDelegate* d) { delegate_ = d; }

  // Fills arr with the entries of rootPath, system clutter left out: files by size, largest
  // first (of equal sizes the later name first), then folders by name. The order is made off the
  // GUI thread; the nodes arrive in it, batch after batch, each appended. A root that is a file gives that one node; a missing root gives none.
  // endScan follows in every case, once everything is in the array.
  void eumeAllRootFileNodeWithRootArr(const FileNodeArray& arr, const QString& rootPath);
  // Lists a folder node's children (every entry, hidden ones too); each is ticked unless the
  // father is unticked. endEumeNode follows. A node that is listed or being listed is left alone.
  void getNodeListWithFaterNode(const FileNodePtr& node);
  // Inserts a file node before the first node whose size is not larger; folders go last.
  static void insertFileInRootArrWithFile(FileNodeList& arr, const FileNodePtr& node);
  // The names a root listing leaves out (".DS_Store", ".Trashes", …).
  static bool isSkippedRootName(const QString& name);

  // Entries added × 100 / entries to add; 100 once the listing has ended, 0 before it starts.
  float getProgress() const;
  bool isScanning() const { return scanning_; }
  void stopScan();
  // Waits for the pool work and delivers what it posted (tests).
  void waitForDone();

 private:
  void deliverRoot(quint64 generation, FileNodeList batch, bool last);
  void drain(quint64 generation);

  EumeRootDelegate* delegate_ = nullptr;
  FileNodeArray rootNodeArr_;
  std::atomic<bool> stop_{false};
  QList<QFuture<void>> jobs_;
  quint64 generation_ = 0;
  int allFileCount_ = 0;
  int eumeFileCount_ = 0;
  bool scanning_ = false;
  bool ended_ = false;
  QList<std::weak_ptr<FileNode>> pendingFolders_;
  FileNodeList incoming_;  // read, not yet in the tree
  bool incomingLast_ = false;
  bool drainQueued_ = false;
};
