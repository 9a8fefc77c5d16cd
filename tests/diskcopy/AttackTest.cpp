// Disk Copy while a second thread swaps a folder of the source for a link.
#include "DiskCopyTestSupport.h"
#include "CopyDestinationFolder.h"
#include "DoCopyFiles.h"
#include "InvokingUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace DiskCopyTest;

namespace {

constexpr uid_t kNobody = 65534;

struct Done : DoCopyFilesDelegate {
  std::optional<CopyResult> finished;
  void copyFilesFinished(const CopyResult& r) override { finished = r; }
};

}  // namespace

// A partly ticked folder is copied into a user's folder while its ticked subfolder flips between
// the real folder and a link to a root-only folder holding a file of the same name. The root-only
// file never reaches the copy, never changes owner or mode, and a run that could not copy what
// was ticked says so.
TEST(CopyAttack, AnIntermediateFolderSwappedForALinkNeverLeaksARootFile) {
  QTemporaryDir src, secretDir, dst;
  const QString top = src.path() + "/Top";
  file(top + "/Mid/report.txt", "the user's report");
  file(secretDir.path() + "/report.txt", "root only secret");
  ::chmod(QFile::encodeName(secretDir.path() + "/report.txt").constData(), 0600);
  struct stat secretBefore {};
  ASSERT_EQ(::lstat(QFile::encodeName(secretDir.path() + "/report.txt").constData(), &secretBefore), 0);
  ASSERT_EQ(::chown(QFile::encodeName(dst.path()).constData(), kNobody, kNobody), 0);

  const std::string mid = QFile::encodeName(top + "/Mid").toStdString();
  const std::string aside = mid + ".aside", tmp = mid + ".tmp";
  std::atomic_bool stop{false};
  std::thread attacker([&] {
    while (!stop) {
      if (::rename(mid.c_str(), aside.c_str()) != 0) break;
      if (::symlink(QFile::encodeName(secretDir.path()).constData(), tmp.c_str()) == 0)
        ::rename(tmp.c_str(), mid.c_str());
      std::this_thread::yield();
      ::unlink(mid.c_str());
      ::rename(aside.c_str(), mid.c_str());
    }
  });
  int failed = 0;
  for (int round = 0; round < 300; ++round) {
    FileNodePtr topNode = node(top);
    topNode->state = 2;
    FileNodePtr midNode = node(top + "/Mid");
    midNode->father = topNode;
    midNode->state = 2;
    midNode->children << node(top + "/Mid/report.txt");
    topNode->children << midNode;
    const QString dest = dst.path() + "/" + QString::number(round);
    ASSERT_EQ(::mkdir(QFile::encodeName(dest).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dest).constData(), kNobody, kNobody), 0);
    DoCopyFiles engine;
    engine.setOwnerForCreated(DoCopyFiles::Owner{kNobody, kNobody});
    Done done;
    engine.setDelegate(&done);
    engine.doCopyFilesWithArr({topNode}, dest);
    EXPECT_TRUE(ScreenTest::waitFor([&] { return done.finished.has_value(); }));
    if (!done.finished) break;
    const QString copy = dest + "/Top/Mid/report.txt";
    if (done.finished->ok()) {
      EXPECT_EQ(read(copy), "the user's report") << "round " << round;
    } else {
      ++failed;
    }
  }
  stop = true;
  attacker.join();
  QDirIterator it(dst.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) EXPECT_NE(read(it.next()), "root only secret") << it.filePath().toStdString();
  struct stat secretAfter {};
  ASSERT_EQ(::lstat(QFile::encodeName(secretDir.path() + "/report.txt").constData(), &secretAfter), 0);
  EXPECT_EQ(secretAfter.st_uid, secretBefore.st_uid);
  EXPECT_EQ(secretAfter.st_mode, secretBefore.st_mode);
  EXPECT_EQ(read(secretDir.path() + "/report.txt"), "root only secret");
  EXPECT_GT(failed, 0) << "the swaps never met a copy; the test shows nothing";
}

// The Desktop fallback is made as the user, never through a link: a Desktop that is a link takes
// no copy folder, there or anywhere, whether it points at a folder only root may change or at one
// of the user's own elsewhere.
TEST(CopyAttack, ADesktopThatIsALinkTakesNoCopyFolder) {
  QTemporaryDir top;
  ::chmod(QFile::encodeName(top.path()).constData(), 0755);
  const QString home = top.path() + "/home";
  QDir().mkpath(home);
  ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kNobody, kNobody), 0);
  struct Case {
    const char* what;
    QString target;
    uid_t owner;
  } cases[] = {{"root's folder", top.path() + "/rootonly", 0}, {"the user's folder elsewhere", top.path() + "/theirs", kNobody}};
  struct Restore {
    UserAccount before = InvokingUser::current();
    ~Restore() { InvokingUser::setForTesting(before); }
  } restore;
  InvokingUser::setForTesting({QStringLiteral("nobody"), home, kNobody, kNobody});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir().mkpath(c.target);
    ::chmod(QFile::encodeName(c.target).constData(), 0755);
    ASSERT_EQ(::chown(QFile::encodeName(c.target).constData(), c.owner, c.owner), 0);
    QFile::remove(home + "/Desktop");
    ASSERT_TRUE(QFile::link(c.target, home + "/Desktop"));
    const CopyDestinationFolder::Made made = CopyDestinationFolder::create(QString(), QDateTime::currentDateTime());
    EXPECT_TRUE(made.path.isEmpty()) << made.path.toStdString();
    EXPECT_TRUE(QDir(c.target).isEmpty());
    EXPECT_TRUE(QFileInfo(home + "/Desktop").isSymLink());
  }
}
