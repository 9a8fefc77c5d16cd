/*
 * Recorder takes the executor's delegate calls and keeps them for the test to check. runExecutor
 * starts one run and blocks in a local event loop until the executor emits finished. A
 * QCoreApplication must exist first, and ensureApp provides it.
 */
#pragma once
// The executor's reports, recorded, and a run of the executor that waits for its end.
#include "AsMDeleteExecutor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

namespace ExecutorTest {

// The QCoreApplication is created only once per process, and only if none exists yet. argc and
// argv are static because Qt keeps references to them for the application's lifetime.
inline void ensureApp() {
  static int argc = 1;
  static char name[] = "uninstaller_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)app;
}

// An item is recorded by its path, or by its package name when it has none. Any report that
// arrives after deleteFinished is counted in reportsAfterEnd.
struct Recorder : AsMDeleteExecutorDelegate {
  QStringList done, failed;
  uint64_t freed = 0;
  bool finished = false;
  int reportsAfterEnd = 0;
  void deleteRelatedFile(const AMAppItemPtr& item) override {
    done << (item->path.isEmpty() ? item->packageName : item->path);
    freed += item->sizeBytes;
    if (finished) ++reportsAfterEnd;
  }
  void deleteRelatedFileFail(const AMAppItemPtr& item) override {
    failed << (item->path.isEmpty() ? item->packageName : item->path);
    if (finished) ++reportsAfterEnd;
  }
  void deleteFinished() override { finished = true; }
  QList<int> percents;
  QStringList progressPackages;
  void packageProgress(const QString& package, int percent) override {
    progressPackages << package;
    percents << percent;
  }
};

// The second executeDelete call, made while the first run is still going, is expected to be
// refused.
inline void runExecutor(const QList<AMAppGroup>& groups, Recorder& rec) {
  ensureApp();
  AsMDeleteExecutor executor;
  executor.setDelegate(&rec);
  QEventLoop loop;
  QObject::connect(&executor, &AsMDeleteExecutor::finished, &loop, &QEventLoop::quit);
  ASSERT_TRUE(executor.executeDelete(groups));
  EXPECT_FALSE(executor.executeDelete(groups));
  loop.exec();
}

}  // namespace ExecutorTest
