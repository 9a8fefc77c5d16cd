#pragma once
#include "AMAppItem.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <thread>

// Reports of a removal run. They arrive on the thread the executor lives in (its event loop),
// one per item, then deleteFinished once.
class AsMDeleteExecutorDelegate {
 public:
  virtual ~AsMDeleteExecutorDelegate() = default;
  virtual void deleteRelatedFile(const AMAppItemPtr& item) { (void)item; }
  virtual void deleteRelatedFileFail(const AMAppItemPtr& item) { (void)item; }
  virtual void deleteFinished() {}
  // The package manager is removing package; percent of its whole run.
  virtual void packageProgress(const QString& package, int percent) {
    (void)package;
    (void)percent;
  }
};

// Removes groups off the calling thread: packages through the package manager (one run for all
// package items, after a dry run that refuses taking anything not listed or anything the system
// or this program needs), Flatpak apps through flatpak, files and folders through the safe
// remover (a user's files with the user's rights). A group is one unit: its first item is the
// application, and the rest go only once the application is confirmed gone. Each item is judged
// by its effect and reported once, with the reason when it stayed; a path listed twice is
// removed once.
class AsMDeleteExecutor : public QObject {
  Q_OBJECT
 public:
  explicit AsMDeleteExecutor(QObject* parent = nullptr);
  // Waits for a running removal to end.
  ~AsMDeleteExecutor() override;

  void setDelegate(AsMDeleteExecutorDelegate* delegate);
  AsMDeleteExecutorDelegate* delegate() const;

  // Starts one removal run and returns at once; false (nothing started) while one runs, that is
  // until its end has been reported on this object's thread.
  bool executeDelete(const QList<AMAppGroup>& groups);
  bool isRunning() const;
  // Blocks until the current run has ended (reports still arrive through the event loop).
  void waitForDone();

  // Removes one file or folder item on the calling thread; true when it is gone.
  bool removeTrahFile(const AMAppItemPtr& item);

  // Whether removals that need administrator rights can run: always when this process is root,
  // else when the privilege runner is available.
  bool allocAuthorization();
  // The removal of one path with root's rights under the same refusals (only when this process
  // is root: a user's files are otherwise removed with the user's rights); true when it is gone.
  bool authDeleteAtPath(const QString& path);
  void freeAuthorization();

 Q_SIGNALS:
  void finished();

 private:
  void run(QList<AMAppGroup> groups);
  void report(const AMAppItemPtr& item, bool ok, bool freedNothing, const QString& why);
  void reportFinished();
  void reportPackageProgress(const QString& package, int percent);

  QList<AMAppItemPtr> trashFiles;
  bool isValidAuth = false;
  AsMDeleteExecutorDelegate* m_delegate = nullptr;
  std::atomic<bool> m_running{false};
  std::thread m_thread;
};
