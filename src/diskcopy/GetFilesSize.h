#pragma once
#include "FileNode.h"

#include <QFuture>
#include <QObject>
#include <atomic>

// Told once, on the GUI thread, the bytes the ticked items take on disk (what the space test
// judges by) and the sum of their lengths (what the tree shows and the screen calls "selected").
class GetFilesSizeDelegate {
 public:
  virtual ~GetFilesSizeDelegate() = default;
  virtual void allCopyFilesSize(qint64 /*bytes*/, qint64 /*length*/) {}
};

// Adds up what a tick tree would write, in allocated blocks rather than lengths (a hole takes no
// room on the copy): a ticked file's, everything below a ticked folder (listed or not, links not
// followed, one file system), a partly ticked folder's ticked children. The tree is read on the GUI thread when the count starts; the folders are summed on
// a pool thread. Ending the object stops and waits for the count.
class GetFilesSize : public QObject {
  Q_OBJECT
 public:
  explicit GetFilesSize(QObject* parent = nullptr);
  ~GetFilesSize() override;
  void setDelegate(GetFilesSizeDelegate* d) { delegate_ = d; }
  void getAllFilesSizeWithArr(const FileNodeList& arr);
  qint64 allFileSize() const { return allFileSize_; }
  qint64 allFileLength() const { return allFileLength_; }
  bool isCancel() const { return cancel_; }
  void setIsCancel(bool c) { cancel_ = c; }
  // The bytes allocated to the regular files under a path (to the path itself for a file).
  static qint64 getFileSizeWithPat(const QString& path, const std::atomic<bool>* cancel = nullptr);
  // The length of the regular files under a path (the path's own for a file), for display.
  static qint64 lengthBelow(const QString& path, const std::atomic<bool>* cancel = nullptr);
  static qint64 lengthBelow(const QByteArray& path, const std::atomic<bool>* cancel = nullptr);
  void waitForDone();

 Q_SIGNALS:
  // With the delegate's call, for owners that count more than one thing.
  void counted(qint64 bytes, qint64 length);

 private:
  GetFilesSizeDelegate* delegate_ = nullptr;
  std::atomic<bool> cancel_{false};
  qint64 allFileSize_ = 0;
  qint64 allFileLength_ = 0;
  QFuture<void> job_;
};
