#pragma once
#include "FileObj.h"
#include "SafeFs.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

// What a shredding run reports, on the thread that owns the engine. Every method may be left out.
class RemoveFileAndFolderDelegate {
 public:
  virtual ~RemoveFileAndFolderDelegate() = default;
  // Before each item: the percentage (80 for a run of one item, else floor(index × 100 / count)),
  // the item's path and its index in the run list.
  virtual void removeProgress(float percent, const QString& path, int index) {
    (void)percent, (void)path, (void)index;
  }
  // Each time an item is judged "Fail".
  virtual void haveFailEraser() {}
  // Once, at the end, with the items processed, in processing order.
  virtual void removeObjEnd(const FileObjList& processed) { (void)processed; }
};

// One shredding run. Items are taken in run-list order on a thread of the run's own, each only
// while it is the object recorded when it was listed (reached through SafeFs, never through a
// link; otherwise it fails as changed and nothing else is touched): files with content by our srm
// tool (a few child processes for the run, each fed one item at a time, so that up to that many
// short files are erased at once; a larger file is erased alone; each is judged by srm's answer for
// it and by the path being gone), empty files, links, FIFOs, emptied folders and chosen
// application bundles without overwriting, each once everything before it is done. Reports keep
// the run list's order. The GUI thread only receives the reports.
class RemoveFileAndFolder : public QObject {
  Q_OBJECT
 public:
  explicit RemoveFileAndFolder(QObject* parent = nullptr);
  // Stops a run still going (its srm is terminated) and waits for its thread.
  ~RemoveFileAndFolder() override;

  void setDelegate(RemoveFileAndFolderDelegate* d) { delegate_ = d; }
  RemoveFileAndFolderDelegate* delegate() const { return delegate_; }

  // Starts a run over a prepared run list (contents before their folders). Once per engine.
  void benginToTraskWithArr(const FileObjList& runList);
  // Starts a run over the screen's chosen items: expands the ticked folders into the run list on
  // the run's thread first.
  void beginWithChosenItems(const FileObjList& chosen);
  // Asks the run to stop: the item in hand ends (its srm is terminated) and the run reports its end.
  void isCancel();
  bool isRunning() const { return running_; }

  // The run list (known once the expansion is done) and the items processed so far.
  const FileObjList& allFilesArr() const { return allFiles_; }
  const FileObjList& deleteErrorArr() const { return processed_; }

  // The srm to run; by default our own from Resources, refused when anyone but root could change it.
  void setSrmPath(const QString& path) { srmPath_ = path; srmPathSet_ = true; }

  // "EraserTimes", with anything below 1 counted as 1.
  static int getEraserTimes();
  // The srm flag cluster for an erasure level.
  static QString flagsFor(int eraserTimes, bool isSSD);
  // Whether the file can be opened for writing; a file refused for its mode is made 0600 first.
  static bool checkPermissions(const QString& path);
  // Clears the immutable attribute of a regular file (not through links).
  static bool clearImmutable(const QString& path);

 private:
  void start(const FileObjList& list, bool expand);
  void work(FileObjList list, bool expand, QString srmPath, int eraserTimes);
  class SrmSession;
  struct Handed;
  enum class Outcome { Success, Fail, ToSrm };
  // Judges and removes one item, or leaves it to srm (ToSrm, with what srm needs in handed).
  // settle runs before any removal of its own, so that what srm still has in hand is done first.
  Outcome processItem(const FileObj& item, std::vector<int>& syncFds, std::vector<dev_t>& syncDevs,
                      QString& keptWhy, Handed& handed, const std::function<void()>& settle);
  bool removedHere(const SafeFs::Identity& id) const;
  void post(std::function<void()> f);

  RemoveFileAndFolderDelegate* delegate_ = nullptr;
  FileObjList allFiles_;
  FileObjList processed_;
  bool running_ = false;
  bool started_ = false;
  QString srmPath_;
  bool srmPathSet_ = false;
  std::atomic_bool cancel_{false};
  std::vector<SafeFs::Identity> removed_;  // what this run removed (worker thread only)
  std::thread worker_;
};
