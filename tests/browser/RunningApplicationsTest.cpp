/*
 * Checks that the process list holds only the given user's processes and never the test program
 * itself. It also checks that a listed process is ended through the handle taken when it was
 * listed, so its number, once freed, reaches nothing.
 */
#include "BrowserFixture.h"
#include "InternetCleaner.h"
#include "RunningApplications.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using BrowserFixture::FakeBrowser;

namespace {

// Returns the listed entry with this process number, or null when none matches; the tests read
// null as "not listed".
RunningApplicationPtr findPid(const QList<RunningApplicationPtr>& apps, pid_t pid) {
  for (const RunningApplicationPtr& a : apps)
    if (a->processIdentifier() == pid) return a;
  return nullptr;
}

}  // namespace

TEST(RunningApplications, ListsTheUsersProcessesAndEndsThemThroughTheirPidfd) {
  FakeBrowser firefox(QStringLiteral("firefox"));
  ASSERT_GT(firefox.pid(), 0);
  const RunningApplicationPtr app = findPid(RunningApplications::list(::getuid()), firefox.pid());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->name(), "firefox");
  EXPECT_EQ(InternetCleaner::browserKeyForProgram(app->name()), "Firefox");
  EXPECT_TRUE(app->isRunning());
  // A zero wait on a live process returns false at once instead of blocking.
  EXPECT_FALSE(app->waitForExit(0));
  EXPECT_TRUE(RunningApplications::terminateAll({app}, 30000));
  EXPECT_FALSE(app->isRunning());
  EXPECT_EQ(firefox.reap(), SIGTERM);
  // Its number may now belong to another process: the old descriptor reaches none.
  EXPECT_FALSE(app->terminate());
}

TEST(RunningApplications, OtherUsersProcessesAreNotListed) {
  FakeBrowser opera(QStringLiteral("opera"));
  ASSERT_GT(opera.pid(), 0);
  // Adding 4242 to our user number gives a user who does not own the fake browser, so the browser
  // must not be listed for it.
  EXPECT_FALSE(findPid(RunningApplications::list(::getuid() + 4242), opera.pid()));
  EXPECT_FALSE(findPid(RunningApplications::list(::getuid()), ::getpid())) << "never the program itself";
}
