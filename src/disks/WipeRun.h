#pragma once
#include "DoRemoveObj.h"
#include "FreeSpaceFill.h"
#include "ToolTask.h"
#include "WipeTarget.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

// One run of Erase Hard Drive or Erase Free Space on a target fixed at confirmation.
//
// Erase Free Space: the fill, pass by pass. Erase Hard Drive: our diskutil overwrites the whole
// device once per pass and reformats the volume (a non-zero exit fails the run, with how far the
// overwrite got); the reformatted volume is found again by its device number
// within a time limit, never by name; whatever it still holds at its mount point is removed with
// srm, one path at a time; then the same fill runs on it. A cancel during the reformat lets the
// overwrite stop at its next chunk and the file system be completed, and stops before anything
// else.
class WipeRun : public QObject, private DoRemoveObjDelegate {
  Q_OBJECT
 public:
  enum class Mode { FreeSpace = 1, HardDrive = 2 };
  static QString reformatFailedText();
  // The failure with diskutil's own reason (its last line of output), when it gave one.
  static QString reformatFailedText(const QString& toolOutput);
  static QString notBackText();
  static QString leftoversText();

  WipeRun(Mode mode, const WipeTarget& target, int passes, QObject* parent = nullptr);
  ~WipeRun() override;

  void start();
  // The user's Cancel: the step in hand stops as soon as it safely can and the run ends failed.
  void cancel();
  // Leaving the program: stops everything and waits for the fill, whose folder is removed.
  void stopAndWait();

  Mode mode() const { return mode_; }
  const WipeTarget& target() const { return target_; }
  bool isRunning() const { return running_; }
  bool wasCancelled() const { return cancelled_; }
  QString errorString() const { return errorString_; }
  // Free space the fill left unwritten for the system (FreeSpaceFill::keptFreeBytes).
  qint64 keptFreeBytes() const { return fill_ ? fill_->keptFreeBytes() : 0; }
  // Free space the fill could not reach (FreeSpaceFill::unreachedBytes).
  qint64 unreachedBytes() const { return fill_ ? fill_->unreachedBytes() : 0; }
  QString unreachedWhy() const { return fill_ ? fill_->unreachedWhy() : QString(); }
  // The volume keeps small files' data inside their file records (FreeSpaceFill::leavesDataInRecords).
  bool leavesDataInRecords() const { return fill_ && fill_->leavesDataInRecords(); }
  // Bytes written so far: the drive's overwrite, all passes, and the fill's (FreeSpaceFill::bytesWritten).
  qint64 bytesWritten() const { return overwritten_ + (fill_ ? fill_->bytesWritten() : 0); }

  // Tests: a smaller fill unit, a shorter wait for the reformatted volume, another diskutil or srm.
  void setFillUnit(qint64 unit) { fillUnit_ = unit; }
  void setRemountWaitMs(int ms) { remountWaitMs_ = ms; }
  void setDiskutilPath(const QString& path) { diskutilPath_ = path; }
  void setSrmPath(const QString& path) { srmPath_ = path; }
  // Tests: FreeSpaceFill::setAtProgressForTesting for the fill of this run.
  void setAtFillProgressForTesting(std::function<void(float)> hook) { atFillProgress_ = std::move(hook); }

 Q_SIGNALS:
  void progress(float percent, const QString& text);
  void folderMade(const QString& path);
  // Once: an empty error means success.
  void finished(const QString& errorString);

 private:
  void fail(const QString& error);
  void startReformat();
  void reformatEnded(int exitCode, bool normalExit);
  void reformatSaid(const QByteArray& line);
  void lookForVolume();
  void volumeBack(const QString& mountPoint);
  void removeObjEnd() override;
  void startFill(const QString& mountPoint);

  Mode mode_;
  WipeTarget target_;
  int passes_;
  qint64 fillUnit_ = FillPlan::kFillUnit;
  std::function<void(float)> atFillProgress_;
  int remountWaitMs_ = 30000;
  QString diskutilPath_;
  QString srmPath_;
  bool running_ = false;
  bool ended_ = false;
  bool cancelled_ = false;
  QString errorString_;
  QString mountPoint_;
  ToolTask* task_ = nullptr;
  QTimer* poll_ = nullptr;
  QElapsedTimer waited_;
  DoRemoveObj* remover_ = nullptr;
  FreeSpaceFill* fill_ = nullptr;
  qint64 overwritten_ = 0;  // the drive's bytes overwritten, all passes, as diskutil last told
};
