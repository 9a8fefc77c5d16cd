#include "InternetCleaner.h"
#include "RunningApplications.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A harmless program of our own under a browser's name: a copy of sleep called "firefox".
class FakeBrowser {
 public:
  explicit FakeBrowser(const QString& programName) {
    program_ = dir_.path() + "/" + programName;
    if (!QFile::copy(QStringLiteral("/bin/sleep"), program_)) return;
    QFile(program_).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QByteArray path = QFile::encodeName(program_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(path.constData(), path.constData(), "300", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Until it has replaced itself with the program it still shows the test's name.
    for (int i = 0; i < 2000 && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid_)) != program_; ++i)
      ::usleep(1000);
  }
  ~FakeBrowser() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit signal, once it has ended.
  int reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

 private:
  QTemporaryDir dir_;
  QString program_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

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
  EXPECT_FALSE(findPid(RunningApplications::list(::getuid() + 4242), opera.pid()));
  EXPECT_FALSE(findPid(RunningApplications::list(::getuid()), ::getpid())) << "never the program itself";
}
