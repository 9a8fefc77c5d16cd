#include "RemoveFileAndFolder.h"
#include "RunListBuilder.h"
#include "ShredderTestSupport.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// After the run list is built, a second thread swaps a subfolder of the chosen folder for a link
// to a folder outside the selection, over and over, while the run goes on. The outside file is
// never touched, and no item is reported "Success" that is still there.
TEST(ShredderAttack, ASubfolderSwappedAfterListingNeverRedirectsTheRun) {
  struct Level {
    int saved = UserDefaults::eraserTimes();
    Level() { UserDefaults::setEraserTimes(1); }
    ~Level() { UserDefaults::setEraserTimes(saved); }
  } level;
  Scratch outside;
  const QString victim = outside.file("f3", "outside data");
  int failures = 0;
  for (int round = 0; round < 25; ++round) {
    Scratch s;
    for (int i = 0; i < 8; ++i) s.file(QStringLiteral("T/sub/f%1").arg(i), std::string(4096, 'x'));
    const FileObjList list = RunListBuilder::assemble({FileObj::listItem(s.path("T"), true)});
    ASSERT_EQ(list.size(), 10);
    const std::string sub = s.std("T/sub"), aside = s.std("T/aside"), tmp = s.std("T/tmp");
    std::atomic_bool stop{false};
    std::thread attacker([&] {
      while (!stop) {
        if (::rename(sub.c_str(), aside.c_str()) != 0) break;
        ::symlink(outside.std().c_str(), tmp.c_str());
        ::rename(tmp.c_str(), sub.c_str());
        std::this_thread::yield();
        ::unlink(sub.c_str());
        ::rename(aside.c_str(), sub.c_str());
      }
    });
    const Recorder r = runList(list);
    stop = true;
    attacker.join();
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) {
      ::unlink(sub.c_str());
      ::rename(aside.c_str(), sub.c_str());
    }
    ASSERT_EQ(readAll(victim), "outside data") << "round " << round;
    ASSERT_EQ(r.processed.size(), list.size());
    for (const FileObjPtr& f : r.processed) {
      if (f->failStr == "Success") {
        EXPECT_FALSE(exists(f->url)) << "reported erased but still there: " << f->url.toStdString();
      } else {
        ++failures;
      }
    }
  }
  EXPECT_GT(failures, 0) << "the swaps never met the run; the test shows nothing";
}
