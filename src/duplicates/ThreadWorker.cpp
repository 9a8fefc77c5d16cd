#include "ThreadWorker.h"

#include <QMetaObject>
#include <QtDebug>

namespace {

// The first invokable method of that name whose parameters fit: 1 or 2 for a job, 0 or 1 for a did-end.
QMetaMethod findMethod(const QObject* target, const char* name, int minParams, int maxParams) {
  if (!target || !name) return {};
  const QMetaObject* mo = target->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.name() == name && m.parameterCount() >= minParams && m.parameterCount() <= maxParams) return m;
  }
  return {};
}

}  // namespace

ThreadWorker::ThreadWorker(QObject* target, QMetaMethod job, const QVariant& argument, QMetaMethod didEnd)
    : target_(target), rawTarget_(target), job_(job), argument_(argument), didEnd_(didEnd) {}

std::unique_ptr<ThreadWorker> ThreadWorker::workOn(QObject* target, const char* selector, const QVariant& argument,
                                                   const char* didEndSelector) {
  const QMetaMethod job = findMethod(target, selector, 1, 2);
  if (!job.isValid()) {
    qWarning("\nThreadWorker reports: Target %s does not respond to selector %s.",
             target ? target->metaObject()->className() : "(null)", selector ? selector : "(null)");
    return nullptr;
  }
  const QMetaMethod didEnd = didEndSelector ? findMethod(target, didEndSelector, 0, 1) : QMetaMethod();
  if (didEndSelector && !didEnd.isValid())
    qWarning("ThreadWorker: target %s has no did-end method %s; none will be sent.",
             target->metaObject()->className(), didEndSelector);
  std::unique_ptr<ThreadWorker> worker(new ThreadWorker(target, job, argument, didEnd));
  worker->thread_ = std::thread([w = worker.get()] { w->runPrimaryTask(); });
  return worker;
}

ThreadWorker::~ThreadWorker() {
  markAsCancelled();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();  // destroyed from its own job
    else thread_.join();
  }
}

void ThreadWorker::runPrimaryTask() {
  // The target's thread owns the target; while the job runs the caller keeps it alive (it owns the
  // worker, whose destruction waits for the job), so the job may be called directly here.
  if (job_.parameterCount() == 2)
    job_.invoke(rawTarget_, Qt::DirectConnection, Q_ARG(QVariant, argument_), Q_ARG(ThreadWorker*, this));
  else
    job_.invoke(rawTarget_, Qt::DirectConnection, Q_ARG(QVariant, argument_));
  if (didEnd_.isValid()) {
    // Posted to the target's thread and dropped there if the target is gone by then; nothing of
    // the worker is captured, so the worker may be gone too.
    QPointer<QObject> target = target_;
    const QMetaMethod didEnd = didEnd_;
    QObject* context = rawTarget_;
    QMetaObject::invokeMethod(context, [target, didEnd] {
      if (!target) return;
      if (didEnd.parameterCount() == 1) didEnd.invoke(target.data(), Qt::DirectConnection, Q_ARG(QVariant, QVariant()));
      else didEnd.invoke(target.data(), Qt::DirectConnection);
    }, Qt::QueuedConnection);
  }
  finished_.store(true);
}

QString ThreadWorker::description() { return QStringLiteral("ThreadWorker v1.0"); }
