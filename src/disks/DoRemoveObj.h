#pragma once
#include "ToolTask.h"

#include <QObject>
#include <QStringList>

// Told when a DoRemoveObj has finished its list. Optional.
class DoRemoveObjDelegate {
 public:
  virtual ~DoRemoveObjDelegate() = default;
  virtual void removeObjEnd() {}
};

// Removes a list of full paths with our srm tool ("-fsvrz", whatever the erasure level), one child
// process at a time, the next started when the previous one has finished. Each path is judged by
// srm's exit status and by being gone; the ones that stay are in failedPaths().
class DoRemoveObj : public QObject {
  Q_OBJECT
 public:
  explicit DoRemoveObj(const QStringList& allFilesArr, QObject* parent = nullptr);
  // Kills an srm still running.
  ~DoRemoveObj() override;

  void setDelegate(DoRemoveObjDelegate* d) { delegate_ = d; }
  // The srm to run; by default our own from Resources, refused when anyone but root could change it.
  void setSrmPath(const QString& path) { srmPath_ = path; }

  // Starts the first task (after the delegate is set); the end arrives later, on this thread.
  // False when the list is already done.
  bool runTaskWithPath();
  // Terminates the task in hand and ends the list; the paths not reached count as failed.
  void cancel();

  const QStringList& allFilesArr() const { return allFilesArr_; }
  const QStringList& failedPaths() const { return failed_; }
  bool isRunning() const { return pEraser_ != nullptr; }

 private:
  void doneErasing(int exitCode, bool normalExit);
  void end();

  QStringList allFilesArr_;
  QStringList failed_;
  QString filePathStr_;
  QString srmPath_;
  int idx_ = 0;
  bool cancelled_ = false;
  bool ended_ = false;
  ToolTask* pEraser_ = nullptr;
  DoRemoveObjDelegate* delegate_ = nullptr;
};
