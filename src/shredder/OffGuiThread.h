#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <thread>
#include <type_traits>

// Runs fn on a thread of its own and waits for it. Called on the interface's thread, the window
// keeps drawing while it waits (input waits until fn is done, so nothing acts on half a result);
// elsewhere fn simply runs. For short work that may have to wait on something held elsewhere, such
// as a history another program has open.
template <class F>
std::invoke_result_t<F> offGuiThread(F&& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return fn();
  std::invoke_result_t<F> result{};
  QEventLoop loop;
  std::thread worker([&] {
    result = fn();
    // Posted: delivered once the loop runs, even if the work ends before it starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  return result;
}
