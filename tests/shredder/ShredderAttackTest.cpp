#include "../common/FolderSwapper.h"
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
    FolderSwapper swapper(s.std("T/sub"), outside.std());
    const Recorder r = runList(list);
    swapper.stop();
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

// A listed file renamed over by another file before its turn: the run acts only on the object it
// listed, so the item fails and the file now under that name keeps its bytes.
TEST(ShredderAttack, AFileRenamedOverAfterListingIsNeverErased) {
  struct Case {
    const char* what;
    std::string replacement;
  } cases[] = {{"with data", std::string(6000, 'o')}, {"empty", ""}};
  for (const Case& c : cases) {
    Scratch s;
    const FileObjList list = {FileObj::buildFileObj(s.file("f", std::string(5000, 'x')), false)};
    s.file("other", c.replacement);
    ASSERT_EQ(::rename(s.std("other").c_str(), s.std("f").c_str()), 0);
    const Recorder r = runList(list);
    ASSERT_EQ(r.processed.size(), 1) << c.what;
    EXPECT_EQ(r.processed[0]->failStr, "Fail") << c.what;
    EXPECT_EQ(r.fails, 1) << c.what;
    ASSERT_TRUE(exists(s.path("f"))) << c.what;
    EXPECT_EQ(readAll(s.path("f")), c.replacement) << c.what;
  }
}
