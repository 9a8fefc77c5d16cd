/*
 * Counts folder sizes one at a time on a single pool job fed from a locked queue. count() starts
 * the job only when none is running, and the job drains the queue until it is empty or stopped.
 * Finished sizes are posted to the GUI thread in groups. There each still-living node gets its
 * folderSize, and the callback hears of them together.
 */
#include "FolderSizes.h"

#include "GetFilesSize.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace {
// Results are handed over at most this often, so many small folders cost few repaints.
constexpr qint64 kReportEveryMs = 100;
}  // namespace

FolderSizes::FolderSizes(std::function<void(const FileNodeList&)> sized, QObject* parent)
    : QObject(parent), sized_(std::move(sized)) {}

FolderSizes::~FolderSizes() {
  stop_ = true;
  job_.waitForFinished();
}

void FolderSizes::count(const FileNodeList& nodes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const FileNodePtr& n : nodes)
    if (n->isDirectory && n->folderSize < 0) queue_.push_back({n, n->nativePath});
  if (running_ || queue_.empty()) return;
  running_ = true;
  job_ = QtConcurrent::run([this] { run(); });
}

void FolderSizes::run() {
  std::vector<std::pair<std::weak_ptr<FileNode>, qint64>> done;
  QElapsedTimer sinceReport;
  sinceReport.start();
  auto report = [&] {
    if (done.empty()) return;
    QMetaObject::invokeMethod(this, [this, results = std::move(done)] {
      FileNodeList changed;
      for (const auto& [weak, bytes] : results) {
        if (FileNodePtr n = weak.lock()) {
          n->folderSize = bytes;
          changed.append(n);
        }
      }
      if (sized_ && !changed.isEmpty()) sized_(changed);
    });
    done.clear();
    sinceReport.restart();
  };
  for (;;) {
    Pending next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // running_ is cleared under the same lock count() takes. A folder queued just after this
      // check therefore starts a new job instead of being left waiting.
      if (stop_ || queue_.empty()) {
        running_ = false;
        break;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    // A node dropped from the tree meanwhile is skipped without walking its path.
    if (next.node.expired()) continue;
    const qint64 bytes = GetFilesSize::lengthBelow(next.path, &stop_);
    if (stop_) break;
    done.emplace_back(next.node, bytes);
    if (sinceReport.elapsed() >= kReportEveryMs) report();
  }
  // After a stop, results not yet handed over are dropped.
  if (!stop_) report();
}

void FolderSizes::waitForDone() {
  for (;;) {
    job_.waitForFinished();
    // Repeats while a job is still marked running, because a count() call between the wait and the
    // lock starts a new job.
    QCoreApplication::sendPostedEvents(this);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
  }
}
