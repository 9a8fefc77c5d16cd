/*
 * Checks ThreadWorker::workOn, which is expected to run a named invokable job of a controller off
 * the calling thread and then call a named did-end on the starting thread. Controller records each
 * call's argument, thread and count, in atomics where the test thread polls them while the job
 * runs. App builds the QCoreApplication that delivers posted did-ends. Each test makes App before
 * Controller, so the application outlives the controller.
 */
#include "ThreadWorker.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

class Controller : public QObject {
  Q_OBJECT
 public:
  std::atomic<int> oneArgRuns{0};
  std::atomic<int> twoArgRuns{0};
  std::atomic<ThreadWorker*> seenWorker{nullptr};
  QVariant seenArgument;
  QThread* jobThread = nullptr;
  QThread* endThread = nullptr;
  int ends = 0;
  std::unique_ptr<ThreadWorker> worker;  // destroyed inside the did-end when asked to
  bool destroyInDidEnd = false;
  // Lets a test hold the job until it has looked at the running worker.
  std::atomic<bool> release{true};
  // Counts did-ends where the test can still look after the controller is gone.
  int* endsOutside = nullptr;

  Q_INVOKABLE void oneArg(QVariant argument) {
    seenArgument = argument;
    jobThread = QThread::currentThread();
    ++oneArgRuns;
  }
  Q_INVOKABLE void twoArgs(QVariant argument, ThreadWorker* w) {
    seenArgument = argument;
    seenWorker = w;
    jobThread = QThread::currentThread();
    while (!release && !w->cancelled()) std::this_thread::yield();
    ++twoArgRuns;
  }
  Q_INVOKABLE void finished(QVariant) {
    endThread = QThread::currentThread();
    ++ends;
    if (endsOutside) ++*endsOutside;
    // Resetting here destroys the worker from inside its own did-end call.
    if (destroyInDidEnd) worker.reset();
  }
};

struct App {
  // argc and argv are members declared before app, so they are built first and stay valid as long
  // as QCoreApplication, which keeps references to them.
  int argc = 1;
  char name[8] = "test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
  // Processes events in slices of up to 20 ms so that posted did-ends reach this thread; it waits
  // with no time limit.
  template <class Pred>
  void spinUntil(Pred pred) {
    while (!pred()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
};

}  // namespace

TEST(ThreadWorker, MissingJobYieldsNothing) {
  App a;
  Controller c;
  // An unknown job name and a null controller are both expected to give no worker.
  EXPECT_EQ(ThreadWorker::workOn(&c, "noSuchJob", QVariant(), "finished"), nullptr);
  EXPECT_EQ(ThreadWorker::workOn(nullptr, "oneArg", QVariant(), nullptr), nullptr);
}

TEST(ThreadWorker, OneArgumentJobAndDidEndOnStartingThread) {
  App a;
  Controller c;
  c.worker = ThreadWorker::workOn(&c, "oneArg", QVariant(QStringLiteral("x")), "finished");
  ASSERT_NE(c.worker, nullptr);
  a.spinUntil([&] { return c.ends == 1; });
  EXPECT_EQ(c.oneArgRuns, 1);
  EXPECT_EQ(c.seenArgument.toString(), "x");
  EXPECT_NE(c.jobThread, QThread::currentThread());
  EXPECT_EQ(c.endThread, QThread::currentThread());
}

TEST(ThreadWorker, TwoArgumentJobGetsWorkerAndCancelSticks) {
  App a;
  Controller c;
  c.release = false;
  c.worker = ThreadWorker::workOn(&c, "twoArgs", QVariant(7), "finished");
  ASSERT_NE(c.worker, nullptr);
  while (!c.seenWorker.load()) QThread::yieldCurrentThread();
  EXPECT_EQ(c.seenWorker.load(), c.worker.get());
  EXPECT_FALSE(c.worker->cancelled());
  // Cancelling twice must leave the worker cancelled, not toggle it back.
  c.worker->markAsCancelled();
  c.worker->markAsCancelled();
  EXPECT_TRUE(c.worker->cancelled());
  a.spinUntil([&] { return c.ends == 1; });
  EXPECT_EQ(c.twoArgRuns, 1);
  EXPECT_EQ(c.seenArgument.toInt(), 7);
}

TEST(ThreadWorker, NoDidEndStillEnds) {
  App a;
  Controller c;
  auto w = ThreadWorker::workOn(&c, "oneArg", QVariant(), nullptr);
  ASSERT_NE(w, nullptr);
  while (!w->finished()) QThread::yieldCurrentThread();
  QCoreApplication::processEvents();
  EXPECT_EQ(c.oneArgRuns, 1);
  EXPECT_EQ(c.ends, 0);
}

TEST(ThreadWorker, ControllerMayDestroyWorkerInDidEnd) {
  App a;
  Controller c;
  c.destroyInDidEnd = true;
  c.worker = ThreadWorker::workOn(&c, "oneArg", QVariant(), "finished");
  a.spinUntil([&] { return c.ends == 1; });
  EXPECT_EQ(c.worker, nullptr);
}

TEST(ThreadWorker, DestroyedEarlyCancelsAndWaits) {
  App a;
  Controller c;
  c.release = false;  // the job returns only once it sees the cancel
  auto w = ThreadWorker::workOn(&c, "twoArgs", QVariant(), "finished");
  while (!c.seenWorker.load()) QThread::yieldCurrentThread();
  // The job can return only after seeing the cancel, so a count of 1 right after reset shows that
  // destruction cancelled the job and waited for it.
  w.reset();
  EXPECT_EQ(c.twoArgRuns, 1);  // the job had returned when the worker was gone
}

TEST(ThreadWorker, DidEndDroppedWhenControllerIsGone) {
  App a;
  int endsOutside = 0;
  auto c = std::make_unique<Controller>();
  c->endsOutside = &endsOutside;
  auto w = ThreadWorker::workOn(c.get(), "oneArg", QVariant(), "finished");
  ASSERT_NE(w, nullptr);
  // The did-end is posted by now, not yet delivered: no event loop has run.
  while (!w->finished()) QThread::yieldCurrentThread();
  EXPECT_EQ(c->oneArgRuns, 1);
  EXPECT_EQ(endsOutside, 0);
  // Worker and controller go before any event loop runs, so the posted did-end must be dropped;
  // the counter lives on the stack so it stays readable.
  w.reset();
  c.reset();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(endsOutside, 0) << "the did-end reached a deleted controller";
}

#include "ThreadWorkerTest.moc"
