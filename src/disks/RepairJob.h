#pragma once
#include "RepairTarget.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include <functional>

// One format, reformat, rename or eject of the Disk Format and Disk Tool screen, carried out by
// our diskutil off the GUI thread. Before the tool runs, the device must still hold the volume
// that was chosen; afterwards the job is judged by the tool's exit status and by its effect: the
// volume comes back with the new name and file system, or is no longer mounted. The end is
// reported once, on the GUI thread, also when the tool never ran.
//
// A started job is not cancelled: stopping diskutil between unmounting and a finished file system
// would leave the volume worse off than either. Destroying a job waits for it.
class RepairJob : public QObject {
  Q_OBJECT
 public:
  enum class Verb { EraseVolume, Reformat, Rename, Eject };
  struct Request {
    Verb verb = Verb::EraseVolume;
    RepairTarget target;
    QString name;  // the new name: erase and rename
    QString type;  // the file-system text: erase
  };
  struct Outcome {
    enum Result { Done, Partial, Failed };
    Result result = Failed;
    // For the user: what happened, and why when it did not.
    QString message;
    // For the log: what ran and what it said.
    QString report;
  };
  using ProgressFunction = std::function<void(int percent, const QString& step)>;

  explicit RepairJob(Request request, QObject* parent = nullptr);
  ~RepairJob() override;

  void start();
  bool isRunning() const { return running_; }
  const Request& request() const { return request_; }

  // The arguments diskutil gets: one per value, so a name is never split or read as syntax.
  static QStringList arguments(const Request& request);
  // The whole job, blocking; progress is called on the calling thread.
  static Outcome perform(const Request& request, const ProgressFunction& progress);

 Q_SIGNALS:
  void progressChanged(int percent, const QString& step);
  void finished(const RepairJob::Outcome& outcome);

 private:
  Request request_;
  QFutureWatcher<Outcome>* watcher_;
  bool running_ = false;
};
