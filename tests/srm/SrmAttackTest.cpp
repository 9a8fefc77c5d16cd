#include "../common/FolderSwapper.h"
#include "CommandRunner.h"
#include "SrmCore.h"
#include "SrmTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The operand's folder flips between a real folder and a link to a folder outside the selection
// for the whole run; the file of the same name outside is never touched, and a run that did not
// remove the chosen file says so.
TEST(SrmAttack, AParentFolderSwappedForALinkIsNeverFollowed) {
  QTemporaryDir work;
  const std::string w = work.path().toStdString();
  ::mkdir((w + "/outside").c_str(), 0755);
  ::mkdir((w + "/base").c_str(), 0755);
  ::mkdir((w + "/base/d").c_str(), 0755);
  const std::string victim = w + "/outside/f";
  writeFile(victim, "outside data");
  writeFile(w + "/base/d/f", std::string(5000, 'c'));
  // The chosen file is put back from the attacker's side, while the folder is the real one.
  FolderSwapper swapper(w + "/base/d", w + "/outside", [&] {
    struct stat st {};
    if (::lstat((w + "/base/d/f").c_str(), &st) != 0) writeFile(w + "/base/d/f", std::string(5000, 'c'));
  });
  srm::Options o;
  o.force = false;
  o.level = 's';
  int failed = 0;
  for (int i = 0; i < 400 || (failed < 20 && i < 20000); ++i) {
    std::ostringstream out, err;
    const bool ok = srm::removeOperand(w + "/base/d/f", o, out, err);
    if (!ok && err.str().find("symbolic link") != std::string::npos) ++failed;
    ASSERT_EQ(readFile(victim), "outside data") << "run " << i << ": " << err.str();
    if (!ok) {
      EXPECT_FALSE(err.str().empty());
    }
  }
  swapper.stop();
  EXPECT_GT(swapper.swaps(), 0);
  EXPECT_GT(failed, 0) << "the swaps never met a run; the test shows nothing";
}

// With --same, srm acts only on the object the caller chose; a file put in its place survives.
TEST(SrmAttack, SameRemovesOnlyTheChosenObject) {
  QTemporaryDir work;
  const std::string w = work.path().toStdString();
  writeFile(w + "/chosen", "chosen");
  struct stat chosen {};
  ASSERT_EQ(::lstat((w + "/chosen").c_str(), &chosen), 0);
  const QString same = QStringLiteral("--same=%1:%2").arg(quint64(chosen.st_dev)).arg(quint64(chosen.st_ino));
  ASSERT_EQ(::rename((w + "/chosen").c_str(), (w + "/aside").c_str()), 0);
  writeFile(w + "/chosen", "impostor");
  CommandResult r = CommandRunner::run(kSrm, {"-fsvz", same, work.path() + "/chosen"}, {}, 60000);
  EXPECT_EQ(r.exitCode, 1) << r.report().toStdString();
  EXPECT_TRUE(r.err.contains("changed since it was chosen")) << r.err.toStdString();
  EXPECT_EQ(readFile(w + "/chosen"), "impostor");
  // Gone altogether: not reported as removed.
  ::unlink((w + "/chosen").c_str());
  r = CommandRunner::run(kSrm, {"-fsvz", same, work.path() + "/chosen"}, {}, 60000);
  EXPECT_EQ(r.exitCode, 1) << r.report().toStdString();
  ASSERT_EQ(::rename((w + "/aside").c_str(), (w + "/chosen").c_str()), 0);
  r = CommandRunner::run(kSrm, {"-fsvz", same, work.path() + "/chosen"}, {}, 60000);
  EXPECT_EQ(r.exitCode, 0) << r.report().toStdString();
  EXPECT_NE(::access((w + "/chosen").c_str(), F_OK), 0);
  // One operand only.
  r = CommandRunner::run(kSrm, {"-fsvz", same, work.path() + "/a", work.path() + "/b"}, {}, 60000);
  EXPECT_EQ(r.exitCode, 64);
}
