#include "../common/FolderSwapper.h"
#include "CommandRunner.h"
#include "SrmCore.h"
#include "SrmTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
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

// --batch: one srm for many operands, each answered in order on its own line and each removed only
// while it is the object its record names; a file renamed over a chosen one survives and fails
// that record alone. A malformed record stops the batch with 64 after the records before it.
TEST(SrmAttack, BatchAnswersEachRecordInOrderAndKeepsReplacedFiles) {
  QTemporaryDir work;
  const std::string w = work.path().toStdString();
  auto record = [](const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return QByteArray();
    QByteArray r = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + '\t';
    r += QByteArray::fromStdString(path);
    r.append('\0');
    return r;
  };
  writeFile(w + "/a", std::string(5000, 'a'));
  writeFile(w + "/b", std::string(5000, 'b'));
  writeFile(w + "/new line\nand\ttab", std::string(5000, 'n'));
  ASSERT_EQ(::mkdir((w + "/F").c_str(), 0755), 0);
  writeFile(w + "/F/inner", "inner");
  writeFile(w + "/gone", "gone");
  QByteArray input = record(w + "/a") + record(w + "/b") + record(w + "/gone") + record(w + "/new line\nand\ttab") +
                     record(w + "/F");
  // b is replaced by a file renamed over it, gone disappears, after the records were made.
  writeFile(w + "/impostor", "impostor");
  ASSERT_EQ(::rename((w + "/impostor").c_str(), (w + "/b").c_str()), 0);
  ::unlink((w + "/gone").c_str());

  CommandResult r = CommandRunner::run(kSrm, {"-fsvrz", "--batch"}, input, 60000);
  EXPECT_EQ(r.exitCode, 1) << r.report().toStdString();
  EXPECT_EQ(r.out, "ok\nfail\nfail\nok\nok\n") << r.report().toStdString();
  EXPECT_TRUE(r.err.contains("changed since it was chosen")) << r.err.toStdString();
  EXPECT_EQ(readFile(w + "/b"), "impostor");
  for (const char* name : {"/a", "/new line\nand\ttab", "/F"}) EXPECT_NE(::access((w + name).c_str(), F_OK), 0) << name;

  writeFile(w + "/c", "c");
  writeFile(w + "/d", "d");
  input = record(w + "/c") + QByteArray("no tab here", 12) + record(w + "/d");
  r = CommandRunner::run(kSrm, {"-fsvz", "--batch"}, input, 60000);
  EXPECT_EQ(r.exitCode, 64) << r.report().toStdString();
  EXPECT_EQ(r.out, "ok\n");
  EXPECT_EQ(readFile(w + "/d"), "d");

  // Operands belong on standard input, not beside --batch.
  r = CommandRunner::run(kSrm, {"-fsvz", "--batch", work.path() + "/d"}, {}, 60000);
  EXPECT_EQ(r.exitCode, 64);
  r = CommandRunner::run(kSrm, {"-fsvz", "--batch"}, {}, 60000);
  EXPECT_EQ(r.exitCode, 0) << "no records, nothing to do";
}

// Between the look at a file and its opening for the overwrite, another file is renamed over it,
// or it gains another name: it is left alone and says why, and no byte behind either name changes.
TEST(SrmAttack, FileSwappedOrLinkedBeforeItsOpeningIsLeftAlone) {
  const std::string chosen(5000, 'c');
  const std::string impostor(5000, 'i');
  struct Case {
    const char* what;
    std::function<void(const std::string& w)> meanwhile;
    const char* said;
    std::vector<std::pair<std::string, std::string>> after;  // name in the folder, bytes it holds
  };
  const Case cases[] = {
      {"another file renamed over it",
       [&](const std::string& w) {
         writeFile(w + "/impostor", impostor);
         ASSERT_EQ(::rename((w + "/impostor").c_str(), (w + "/f").c_str()), 0);
       },
       "changed while it was being removed",
       {{"f", impostor}}},
      {"a hard link made to it",
       [&](const std::string& w) { ASSERT_EQ(::link((w + "/f").c_str(), (w + "/other-name").c_str()), 0); },
       "gained a hard link",
       {{"f", chosen}, {"other-name", chosen}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir work;
    const std::string w = work.path().toStdString();
    writeFile(w + "/f", chosen);
    int calls = 0;
    srm::setBeforeOpenForTesting([&](const std::string& path) {
      EXPECT_EQ(path, w + "/f");
      ++calls;
      c.meanwhile(w);
    });
    srm::Options o;
    o.level = 's';
    o.zero = true;
    std::ostringstream out, err;
    const bool gone = srm::removeOperand(w + "/f", o, out, err);
    srm::setBeforeOpenForTesting({});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gone);
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    for (const auto& [name, bytes] : c.after) EXPECT_EQ(readFile(w + "/" + name), bytes) << name;
  }
}
