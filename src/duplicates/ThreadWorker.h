#pragma once
#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <atomic>
#include <memory>
#include <thread>

// Runs one long job of a controller on a thread of its own and then calls the controller's
// did-end method on the controller's thread. Job and did-end are invokable methods named like
// selectors: the job takes (QVariant argument) or (QVariant argument, ThreadWorker* worker), the
// did-end () or (QVariant), and is called with an empty QVariant.
//
// The did-end is posted, never waited for, so the controller may destroy the worker inside it. A
// worker destroyed while its job runs marks itself cancelled and waits for the job to return; a
// did-end already posted then still arrives unless the controller is gone.
class ThreadWorker {
 public:
  // The started worker, or nullptr (with a log) when the target has no such job method.
  static std::unique_ptr<ThreadWorker> workOn(QObject* target, const char* selector, const QVariant& argument,
                                              const char* didEndSelector);
  ~ThreadWorker();
  ThreadWorker(const ThreadWorker&) = delete;
  ThreadWorker& operator=(const ThreadWorker&) = delete;

  void markAsCancelled() { cancelled_.store(true); }
  bool cancelled() const { return cancelled_.load(); }
  // Whether the job has returned (its did-end may still be on its way).
  bool finished() const { return finished_.load(); }

  static QString description();

 private:
  ThreadWorker(QObject* target, QMetaMethod job, const QVariant& argument, QMetaMethod didEnd);
  void runPrimaryTask();

  QPointer<QObject> target_;
  QObject* rawTarget_;
  QMetaMethod job_;
  QVariant argument_;
  QMetaMethod didEnd_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

Q_DECLARE_METATYPE(ThreadWorker*)
