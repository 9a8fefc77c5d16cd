#pragma once
#include "FileNode.h"

#include <QFuture>
#include <QObject>
#include <atomic>

// Told on the GUI thread when a root listing has ended and when a folder's children have come in,
// and around every change to the tree's rows (father null for the root array), so a model over
// the tree can announce them as they happen.
class EumeRootDelegate {
 public:
  virtual ~EumeRootDelegate() = default;
  virtual void endScan() {}
  virtual void endEumeNode() {}
  virtual void nodesAboutToBeAdded(const FileNodePtr& /*father*/, int /*first*/, int /*last*/) {}
  virtual void nodesAdded(const FileNodePtr& /*father*/) {}
  virtual void nodesAboutToBeRemoved(const FileNodePtr& /*father*/, int /*first*/, int /*last*/) {}
  virtual void nodesRemoved(const FileNodePtr& /*father*/) {}
};

// Lists a volume's root entries into a root array, and a folder's children the first time it is
// opened. The reading and ordering run on a pool thread; nodes are appended to the tree on the GUI
// thread only, in batches that grow as the listing goes on (the first rows show at once, and a
// large folder costs few insertions), so the list may read the tree at any time. Ending the object
// stops and waits for its work.
class EumeRoot : public QObject {
  Q_OBJECT
 public:
  explicit EumeRoot(QObject* parent = nullptr);
  ~EumeRoot() override;
  void setEumeDelegate(EumeRootDelegate* d) { delegate_ = d; }

  // Fills arr with the entries of rootPath, system clutter left out: files by size, largest
  // first, then folders. A root that is a file gives that one node; a missing root gives none.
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
  void deliverChildren(const std::weak_ptr<FileNode>& weak, FileNodeList batch, bool first, bool last);
  void append(const FileNodePtr& father, FileNodeList& list, const FileNodeList& batch);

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
};
