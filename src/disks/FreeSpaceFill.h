#pragma once
#include "FillPlan.h"
#include "MountTable.h"
#include "WipeTarget.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The free-space fill: once per pass, fills the free space of the target volume with hidden fill
// files in a fresh hidden folder at its mount point, then syncs and deletes them. The passes run on
// a thread of the engine's own; progress and the end reach the owner's thread as queued signals,
// so the worker never waits for the interface.
//
// Before every pass the mount point must still be a whole mount of the target's device and
// writable; nothing is ever written anywhere else. The mount point is reached through SafeFs and
// everything below it opened relative to its descriptor: nothing is followed through a link, and
// nothing mounted at or inside the fill folder is entered or deleted.
class FreeSpaceFill : public QObject {
  Q_OBJECT
 public:
  // Why a run failed (the run's error text; empty on success).
  static QString readOnlyText();
  static QString noPermissionText();
  static QString cancelledText();
  static QString volumeGoneText();
  // The fill folder's name is taken by a mount point, a link, anything but a plain folder of ours,
  // or the folder of a fill still running.
  static QString fillFolderText();
  // A volume that holds a system folder keeps some free space unwritten for the system; when that
  // is all there is, the run writes nothing and fails with this text.
  static QString nothingWrittenText(qint64 keptFree);
  // Btrfs with compress-force stores zeros in next to nothing: no fill reaches its free space.
  static QString compressesText();
  // Why free space could not be reached.
  static QString keptBackWhy();
  static QString btrfsWhy();
  static QString clusterEndsWhy();
  static QString reservedUnwrittenWhy();

  explicit FreeSpaceFill(QObject* parent = nullptr);

  // A fill folder left at the top of a volume by a run that was killed keeps the volume nearly
  // full. None: there is none (any more); NotOurs: something of that name that is not a folder of
  // ours, or the folder of a fill still running, left alone; Stuck: it could not be removed whole.
  enum class Leftover { None, NotOurs, Stuck };
  static Leftover clearLeftover(int mountFd, const QString& folderForLog);
  // Clears the leftover fill folders of every writable block-device volume mounted; the number
  // cleared. Run at start-up, off the interface's thread.
  static int clearLeftovers(const QList<MountEntry>& mounts);
  // Stops a run still going and waits for it; its folder is removed.
  ~FreeSpaceFill() override;

  // Starts the passes. Once per engine.
  void start(const WipeTarget& target, int passes);
  // Asks the run to stop; it stops within one write block, removes its folder and ends.
  void cancel() { cancel_ = true; }
  // Cancels, waits for the thread, and drops the reports not yet delivered (quit, window closed).
  void stopAndWait();
  bool isRunning() const { return running_; }
  bool wasCancelled() const { return cancel_; }

  // Smaller fill units let tests exercise whole files on small volumes.
  void setFillUnit(qint64 unit) { unit_ = unit; }
  // Tests: plan every pass for this many free bytes instead of what the volume reports, and look
  // at the fill folder (on the fill's thread) before it is removed.
  void setFreeBytesForTesting(qint64 bytes) { freeOverride_ = bytes; }
  void setBeforeRemovalForTesting(std::function<void(const QString& folder)> hook) { beforeRemoval_ = std::move(hook); }
  // Tests: called on the fill's thread at each progress step, before the whole file it announces.
  void setAtProgressForTesting(std::function<void(float percent)> hook) { atProgress_ = std::move(hook); }
  // What one block write covers: the cancel check runs between blocks. A whole number of pages
  // and of every common cluster size.
  static constexpr qint64 kChunk = 1 << 20;

  // How writing one fill file ended: Full when the volume ran out of space, which ends a pass normally.
  enum class Outcome { Ok, Full, Cancelled, Failed };

  // Fill bytes written so far (all passes).
  qint64 bytesWritten() const { return written_; }
  // Free space a pass had to leave unwritten for the system (the largest over the passes); 0 when
  // every free byte was planned for.
  qint64 keptFreeBytes() const { return keptFree_; }
  // What a pass could not reach (the largest over the passes): on a volume that holds no system
  // mount what was still free once the volume was full of fill files, and on every volume what the
  // file system keeps back from every file (XFS's reserves) and what files hold allocated but
  // never wrote (reserved extents; with bigalloc the unused ends of their clusters). 0 when every
  // free byte was overwritten.
  qint64 unreachedBytes() const { return unreached_; }
  // The volume keeps the data of small files inside their file records (ext4 inline_data), where
  // no fill reaches: what deleted small files held there is not overwritten.
  bool leavesDataInRecords() const { return dataInRecords_; }
  // Why unreachedBytes() could not be reached ("; " between reasons); empty when it is only free
  // space the volume would not give to a fill file.
  QString unreachedWhy() const;
  // The fill folder of the latest pass (known once a pass has made it).
  QString folderPath() const { return folder_; }

 Q_SIGNALS:
  // The folder of a pass has been made.
  void folderMade(const QString& path);
  // Before each whole file, and 100 at the end of each pass.
  void progress(float percent, const QString& text);
  // Once at the end: an empty error means every pass completed.
  void finished(const QString& errorString);

 private:
  void work(WipeTarget target, int passes, qint64 unit);
  QString runPass(const WipeTarget& target, int pass, int passes, qint64 unit);
  // Whether a file's clusters are asked for before it is written (ext4): No; Try, written anyway
  // when refused; Only, nothing written when refused (Full).
  enum class Reserve { No, Try, Only };
  Outcome reserveWhole(int fd, qint64 size, Reserve how, bool* reserved, int* err);
  Outcome dropUnwritten(int fd, bool reserved, Outcome sofar, int* err);
  Outcome writeWholeFile(int dirFd, qint64 number, const FillPlan& plan, Reserve how, int* err);
  Outcome writeRemainder(int dirFd, qint64 number, const FillPlan& plan, Reserve how, int* err);
  // Zeros until the volume is full: one file, or files of `piece` bytes each; *number counts them.
  Outcome writeToTheEnd(int dirFd, qint64* number, int mountFd, qint64 allocUnit, qint64 piece, int* err);
  Outcome writeZeros(int fd, qint64 length, int* err);
  Outcome finishFile(int fd, Outcome sofar, int* err);
  // upTo: the size the file may reach (0: no bound).
  void fillLastUnits(int fd, qint64 allocUnit, qint64 upTo = 0);
  void post(std::function<void()> f);

  std::atomic_bool cancel_{false};
  std::atomic_bool silenced_{false};
  std::atomic<qint64> written_{0};
  std::atomic<qint64> keptFree_{0};
  std::atomic<qint64> unreached_{0};
  std::atomic_bool dataInRecords_{false};
  mutable std::mutex whyMutex_;
  QString unreachedWhy_;
  bool running_ = false;
  bool started_ = false;
  qint64 unit_ = FillPlan::kFillUnit;
  qint64 freeOverride_ = -1;
  std::function<void(const QString&)> beforeRemoval_;
  std::function<void(float)> atProgress_;
  QString folder_;
  std::thread worker_;
};
