#pragma once
#include "FileNode.h"

#include <QFile>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <sys/types.h>

// An item a run could not copy, named as the file system names it, and why.
struct CopyFailure {
  QByteArray path;
  QString reason;
  QString displayPath() const { return QFile::decodeName(path); }
};

// How a copy run ended.
struct CopyResult {
  int copied = 0;            // files, links, FIFOs and folders written whole
  // Entries that could not be copied (each one logged), those a full destination left behind
  // included.
  int failed = 0;
  // Every item not copied; what a full destination left behind inside a folder is named by that
  // folder (its reason says how many items it held).
  QList<CopyFailure> failures;
  QStringList failedPaths() const {
    QStringList out;
    for (const CopyFailure& f : failures) out << f.displayPath();
    return out;
  }
  bool cancelled = false;
  bool destinationLost = false;  // the destination folder went away (or never opened)
  bool diskFull = false;
  // What was written could not be flushed to the destination (errno in flushError): the copy may
  // not be on the drive.
  bool flushFailed = false;
  int flushError = 0;
  bool ok() const { return failed == 0 && !cancelled && !destinationLost && !diskFull && !flushFailed; }
};

// Told on the GUI thread what a run does. Optional.
class DoCopyFilesDelegate {
 public:
  virtual ~DoCopyFilesDelegate() = default;
  virtual void copyFileError() {}
  virtual void topCopyFilePath(const QString& /*path*/) {}
  virtual void topCopyProgress(float /*percent*/) {}
  virtual void copyFilesFinished(const CopyResult& /*result*/) {}
};

// Copies the ticked items of a tick tree into a destination folder on a pool thread: a ticked
// item whole, a partly ticked folder as a new folder holding its ticked contents. An item whose
// name no longer leads to the object that was ticked (another kind, another inode: a folder
// swapped for a link) is not read at all and is named as "changed since it was chosen"; nodes
// carry that object from their listing (FileNode::setIdentity). It runs as
// root, so it never follows a link (a link is copied as a link, a FIFO made anew, a device or
// socket refused), reaches each top-level item through SafeFs and every source below it relative
// to the folder already held, with O_NOFOLLOW, checking it is the entry it looked at; a copy given
// to a user is written with that user's file-system rights; creates every entry with O_EXCL below the destination folder's own
// descriptor (so nothing is ever written outside it or over anything), never copies the
// destination folder into itself, stays on the file system of each item, keeps modes and times
// (owners too, unless everything is to be given to one user; set-id bits only with the owner),
// and removes a file it could not finish. Name clashes get a counter ("report 1.pdf"). A full
// destination stops the writing; what was not copied is still counted. Success is reported only
// once the destination's file system has been flushed.
// Progress follows the top-level items: 5 before the first, then ⌊100·(i+1)/n⌋ raised to 5.
class DoCopyFiles : public QObject {
  Q_OBJECT
 public:
  struct Owner {
    uid_t uid;
    gid_t gid;
  };

  explicit DoCopyFiles(QObject* parent = nullptr);
  // Cancels and waits for the run.
  ~DoCopyFiles() override;
  void setDelegate(DoCopyFilesDelegate* d) { delegate_ = d; }
  // Everything created is given to this owner (the invoking user's Desktop fallback).
  void setOwnerForCreated(std::optional<Owner> owner) { owner_ = owner; }
  // The device the destination folder must be on, mounted at mountPoint: checked at the start and
  // before every item, so a drive unmounted meanwhile ends the run as a lost destination instead
  // of the copy going anywhere else. Without it only the folder itself is checked.
  void setDestinationDevice(dev_t device, const QString& mountPoint) {
    destDevice_ = device;
    destMountPoint_ = mountPoint;
  }

  // Reads the tree now and returns at once; the run reports through the delegate.
  void doCopyFilesWithArr(const FileNodeList& arr, const QString& copyPath);
  bool isCancel() const { return cancel_; }
  void setIsCancel(bool cancel) { cancel_ = cancel; }
  bool isRunning() const { return job_.isRunning(); }
  const CopyResult& result() const { return result_; }
  void waitForDone();
  // Called on the copying thread after each chunk written (tests cancel mid-file with it).
  void setChunkHookForTesting(std::function<void(qint64)> hook) { chunkHook_ = std::move(hook); }
  // Called on the copying thread with a ticked item's path once it was found to be the object
  // chosen and before it is copied (tests swap it there).
  void setCheckedHookForTesting(std::function<void(const QByteArray&)> hook) { checkedHook_ = std::move(hook); }

  // A free name in a folder as its listing shows it: the name itself, else "stem n.ext" (or
  // "name n" without an extension) for n = 1, 2, …
  static QString createFileWithPath(const QString& folder, const QString& normalName, const QString& fileName);
  static QString nameWithCounter(const QString& name, int n);
  static QByteArray nameWithCounter(const QByteArray& name, int n);
  static int progressAfter(qsizetype index, qsizetype count);

 private:
  DoCopyFilesDelegate* delegate_ = nullptr;
  std::optional<Owner> owner_;
  dev_t destDevice_ = 0;
  QString destMountPoint_;
  std::function<void(qint64)> chunkHook_;
  std::function<void(const QByteArray&)> checkedHook_;
  std::atomic<bool> cancel_{false};
  CopyResult result_;
  QFuture<void> job_;
};
