#pragma once
#include "FileNode.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

// Fills in the sizes of folders shown in the chooser, one folder after another on a pool thread,
// so a listing shows its rows at once and the sizes follow. A folder's size is the length of the
// regular files below it (links not followed, one file system), as a file's own size is shown.
// Results come back on the GUI thread in batches through the callback, with each node's
// folderSize set. Ending the object stops and waits for the count.
class FolderSizes : public QObject {
  Q_OBJECT
 public:
  explicit FolderSizes(std::function<void(const FileNodeList&)> sized, QObject* parent = nullptr);
  ~FolderSizes() override;
  // Queues the folders among nodes whose size is not known yet.
  void count(const FileNodeList& nodes);
  void waitForDone();

 private:
  struct Pending {
    std::weak_ptr<FileNode> node;
    QByteArray path;
  };
  void run();

  std::function<void(const FileNodeList&)> sized_;
  std::mutex mutex_;
  std::deque<Pending> queue_;
  bool running_ = false;  // guarded by mutex_
  std::atomic<bool> stop_{false};
  QFuture<void> job_;
};
