// The copy engine on folders of this machine's temporary file system.
#include "DiskCopyTestSupport.h"
#include "DoCopyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace DiskCopyTest;

namespace {

// Recorder: collects each delegate callback so a test can check the order of progress values and
// of top-level paths; errors counts copyFileError calls, which are reported apart from the
// CopyResult.
struct Recorder : DoCopyFilesDelegate {
  QList<float> progress;
  QStringList paths;
  int errors = 0;
  // Stays empty until copyFilesFinished fires; runCopy polls has_value to know the run is over.
  std::optional<CopyResult> finished;
  void copyFileError() override { ++errors; }
  void topCopyFilePath(const QString& p) override { paths << p; }
  void topCopyProgress(float p) override { progress << p; }
  void copyFilesFinished(const CopyResult& r) override { finished = r; }
};

// runCopy sets the delegate before starting, or callbacks from the run would have no receiver; if
// waitFor gives up, the EXPECT fails and a default CopyResult is returned, so the test goes on
// instead of throwing from value().
CopyResult runCopy(DoCopyFiles& engine, Recorder& rec, const FileNodeList& nodes, const QString& dest) {
  engine.setDelegate(&rec);
  engine.doCopyFilesWithArr(nodes, dest);
  EXPECT_TRUE(ScreenTest::waitFor([&] { return rec.finished.has_value(); }));
  return rec.finished.value_or(CopyResult());
}

// readLink: ::readlink writes no terminating null, so the byte count n builds the string; on
// failure it returns a null QString, and the link is never followed.
QString readLink(const QString& path) {
  char buf[4096];
  const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
  return n < 0 ? QString() : QString::fromLocal8Bit(buf, n);
}

}  // namespace

// The counter goes before the last dot: "a.tar.gz" with 3 gives "a.tar 3.gz". A name without a
// dot, or with only a leading dot (".bashrc"), gets " 1" at the end; "odd. " keeps its trailing
// space and gets " 1" after it.
TEST(CopyNames, CounterGoesBeforeTheExtension) {
  struct Case {
    const char* name;
    int n;
    const char* expected;
  };
  for (const Case& c : {Case{"report.pdf", 1, "report 1.pdf"}, Case{"report.pdf", 2, "report 2.pdf"},
                        Case{"README", 1, "README 1"}, Case{"Photos", 1, "Photos 1"}, Case{".bashrc", 1, ".bashrc 1"},
                        Case{"a.tar.gz", 3, "a.tar 3.gz"}, Case{"odd. ", 1, "odd.  1"}})
    EXPECT_EQ(DoCopyFiles::nameWithCounter(QByteArray(c.name), c.n), c.expected) << c.name;
  // createFileWithPath returns the first free name: a.txt and "a 1.txt" exist, so it is "a 2.txt";
  // the Photos folder clashes as a file would, giving "Photos 1"; new.txt is free and stays as it
  // is.
  QTemporaryDir dir;
  file(dir.path() + "/a.txt");
  file(dir.path() + "/a 1.txt");
  file(dir.path() + "/Photos/x");
  EXPECT_EQ(DoCopyFiles::createFileWithPath(dir.path(), "a.txt", "a.txt"), "a 2.txt");
  EXPECT_EQ(DoCopyFiles::createFileWithPath(dir.path(), "Photos", "Photos"), "Photos 1");
  EXPECT_EQ(DoCopyFiles::createFileWithPath(dir.path(), "new.txt", "new.txt"), "new.txt");
}

// progressAfter(i, n) is the percent after item i of n: 0 of 3 gives 33, 2 of 3 gives 100. The
// first of 40 items gives 5, not 2, and the third gives 7.
TEST(CopyProgress, FollowsTheTopLevelItems) {
  EXPECT_EQ(DoCopyFiles::progressAfter(0, 3), 33);
  EXPECT_EQ(DoCopyFiles::progressAfter(1, 3), 66);
  EXPECT_EQ(DoCopyFiles::progressAfter(2, 3), 100);
  EXPECT_EQ(DoCopyFiles::progressAfter(0, 40), 5);
  EXPECT_EQ(DoCopyFiles::progressAfter(1, 40), 5);
  EXPECT_EQ(DoCopyFiles::progressAfter(2, 40), 7);

  // Three entries, the middle one unticked: it still counts in the denominator.
  QTemporaryDir src, dst;
  FileNodePtr skipped = node(file(src.path() + "/b", "b"));
  // A state of 0 leaves the item unticked: it is neither copied nor reported through
  // topCopyFilePath, yet it still counts as one of the three.
  skipped->state = 0;
  DoCopyFiles engine;
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, {node(file(src.path() + "/a", "a")), skipped, node(file(src.path() + "/c"))},
                               dst.path());
  EXPECT_TRUE(r.ok());
  // 5 is reported before any item; 33 follows a, 66 follows the skipped b, and 100 follows c.
  EXPECT_EQ(rec.progress, QList<float>({5, 33, 66, 100}));
  EXPECT_EQ(rec.paths, QStringList({src.path() + "/a", src.path() + "/c"}));
  EXPECT_EQ(tree(dst.path()), QStringList({"a", "c"}));
}

// A whole folder is copied with nested files, an empty folder, four kinds of symbolic link, a
// fifo, and set modes, times and owner, all of which must match the source.
TEST(CopyEngine, CopiesLinksAsLinksFifosAnewAndKeepsModesAndTimes) {
  QTemporaryDir src, dst;
  const QString s = src.path() + "/Tree";
  file(s + "/doc.txt", "document");
  file(s + "/sub/deeper/leaf.bin", QByteArray(3 * 1024 * 1024 + 17, 'L'));
  QDir().mkpath(s + "/empty");
  // The absolute, relative, dangling and folder links must each come out as links with the same
  // target text; following dir-link would pull /etc into the copy.
  ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(s + "/abs-link").constData()), 0);
  ASSERT_EQ(::symlink("../doc.txt", QFile::encodeName(s + "/sub/rel-link").constData()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(s + "/dangling").constData()), 0);
  ASSERT_EQ(::symlink("/etc", QFile::encodeName(s + "/dir-link").constData()), 0);
  // A fifo has to be made anew with mkfifo: opening it for reading would block until a writer
  // appeared.
  ASSERT_EQ(::mkfifo(QFile::encodeName(s + "/pipe").constData(), 0640), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(s + "/doc.txt").constData(), 0604), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(s + "/sub").constData(), 0750), 0);
  // utimensat takes access time then modification time; the modification time has nanoseconds, so
  // the copy must keep times to the nanosecond.
  const struct timespec old[2] = {{1000000000, 0}, {1234567890, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(s + "/doc.txt").constData(), old, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(s + "/sub").constData(), old, 0), 0);
  // Giving a file to other ids needs privilege; without it this ASSERT stops the test here.
  ASSERT_EQ(::chown(QFile::encodeName(s + "/doc.txt").constData(), 1234, 2345), 0);

  DoCopyFiles engine;
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, {node(s)}, dst.path());
  EXPECT_TRUE(r.ok()) << r.failedPaths().join(", ").toStdString();
  const QString d = dst.path() + "/Tree";
  EXPECT_EQ(tree(d), tree(s));
  EXPECT_EQ(read(d + "/doc.txt"), "document");
  EXPECT_EQ(read(d + "/sub/deeper/leaf.bin"), read(s + "/sub/deeper/leaf.bin"));
  // Each link is checked with lstat and readLink, so the link itself and not its target is
  // compared.
  for (const char* link : {"abs-link", "sub/rel-link", "dangling", "dir-link"}) {
    EXPECT_TRUE(S_ISLNK(lstatOf(d + "/" + link).st_mode)) << link;
    EXPECT_EQ(readLink(d + "/" + link), readLink(s + "/" + link)) << link;
  }
  EXPECT_TRUE(S_ISFIFO(lstatOf(d + "/pipe").st_mode));
  EXPECT_EQ(lstatOf(d + "/pipe").st_mode & 07777, 0640u);
  const struct stat doc = lstatOf(d + "/doc.txt");
  EXPECT_EQ(doc.st_mode & 07777, 0604u);
  EXPECT_EQ(doc.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(doc.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(doc.st_uid, 1234u);
  EXPECT_EQ(doc.st_gid, 2345u);
  const struct stat sub = lstatOf(d + "/sub");
  EXPECT_EQ(sub.st_mode & 07777, 0750u);
  EXPECT_EQ(sub.st_mtim.tv_sec, 1234567890);
}

// A state of 2 marks a partly ticked folder whose children list says what to take; a node with
// default state and no children (keep.txt, Whole) is copied whole from disk, so Whole/a/b comes
// along although it was never listed.
TEST(CopyEngine, PartlyTickedFoldersAreRebuiltAroundTheirTickedContents) {
  QTemporaryDir src, dst;
  const QString s = src.path() + "/Top";
  file(s + "/keep.txt", "k");
  file(s + "/drop.txt", "d");
  file(s + "/Mid/inner-keep", "i");
  file(s + "/Mid/inner-drop", "i");
  file(s + "/Whole/a/b", "b");
  FileNodePtr top = node(s);
  top->state = 2;
  FileNodePtr mid = node(s + "/Mid");
  mid->father = top;
  mid->state = 2;
  FileNodePtr innerKeep = node(s + "/Mid/inner-keep");
  FileNodePtr innerDrop = node(s + "/Mid/inner-drop");
  innerDrop->state = 0;
  mid->children << innerKeep << innerDrop;
  FileNodePtr drop = node(s + "/drop.txt");
  drop->state = 0;
  top->children << node(s + "/keep.txt") << drop << mid << node(s + "/Whole");
  DoCopyFiles engine;
  Recorder rec;
  EXPECT_TRUE(runCopy(engine, rec, {top}, dst.path()).ok());
  EXPECT_EQ(tree(dst.path()),
            QStringList({"Top/", "Top/Mid/", "Top/Mid/inner-keep", "Top/Whole/", "Top/Whole/a/", "Top/Whole/a/b",
                         "Top/keep.txt"}));
}

// Seven top-level items land in one folder; list order decides which keeps the plain name: the
// first a.txt keeps it, the next two get 1 and 2, the second Photos folder becomes "Photos 1" and
// the second README "README 1".
TEST(CopyEngine, ClashingNamesGetACounterAndNothingIsOverwritten) {
  QTemporaryDir src, dst;
  const QString one = file(src.path() + "/one/a.txt", "first");
  const QString two = file(src.path() + "/two/a.txt", "second");
  const QString three = file(src.path() + "/three/a.txt", "third");
  file(src.path() + "/one/Photos/p.jpg");
  file(src.path() + "/two/Photos/q.jpg");
  file(src.path() + "/one/README", "r1");
  file(src.path() + "/two/README", "r2");
  DoCopyFiles engine;
  Recorder rec;
  EXPECT_TRUE(runCopy(engine, rec,
                      {node(one), node(two), node(three), node(src.path() + "/one/Photos"),
                       node(src.path() + "/two/Photos"), node(src.path() + "/one/README"),
                       node(src.path() + "/two/README")},
                      dst.path())
                  .ok());
  EXPECT_EQ(read(dst.path() + "/a.txt"), "first");
  EXPECT_EQ(read(dst.path() + "/a 1.txt"), "second");
  EXPECT_EQ(read(dst.path() + "/a 2.txt"), "third");
  EXPECT_TRUE(QFile::exists(dst.path() + "/Photos/p.jpg"));
  EXPECT_TRUE(QFile::exists(dst.path() + "/Photos 1/q.jpg"));
  EXPECT_EQ(read(dst.path() + "/README 1"), "r2");
}

// The destination sits inside the source folder being copied; the copy must hold only data.txt and
// leave out the destination folder, or it would copy into itself without end.
TEST(CopyEngine, NeverCopiesTheDestinationIntoItself) {
  QTemporaryDir src;
  file(src.path() + "/data.txt", "d");
  const QString dest = src.path() + "/Yarrowby(2026-01-01 10:00:00)";
  ASSERT_TRUE(QDir().mkpath(dest));
  DoCopyFiles engine;
  Recorder rec;
  EXPECT_TRUE(runCopy(engine, rec, {node(src.path())}, dest).ok());
  const QString copy = dest + "/" + QFileInfo(src.path()).fileName();
  EXPECT_EQ(tree(copy), QStringList({"data.txt"}));
}

TEST(CopyEngine, DevicesAndUnreadableEntriesAreFailuresNotSuccess) {
  QTemporaryDir src, dst;
  file(src.path() + "/fine.txt", "ok");
  // Making a character device node needs privilege; devices are not copied and count as failures.
  ASSERT_EQ(::mknod(QFile::encodeName(src.path() + "/null-dev").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  DoCopyFiles engine;
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, {node(src.path() + "/fine.txt"), node(src.path() + "/null-dev"),
                                             FileNode::create(src.path() + "/vanished", "vanished", false)},
                               dst.path());
  EXPECT_FALSE(r.ok());
  // The device and the path that never existed each fail once, listed in input order, while
  // fine.txt is copied.
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.failedPaths(), QStringList({src.path() + "/null-dev", src.path() + "/vanished"}));
  EXPECT_EQ(tree(dst.path()), QStringList({"fine.txt"}));
}

// A destination that does not exist sets destinationLost and calls copyFileError exactly once.
TEST(CopyEngine, AMissingDestinationIsAnErrorReport) {
  QTemporaryDir src, dst;
  DoCopyFiles engine;
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, {node(file(src.path() + "/a"))}, dst.path() + "/gone");
  EXPECT_TRUE(r.destinationLost);
  EXPECT_EQ(rec.errors, 1);
  // A destination that is a link is not followed either.
  ASSERT_EQ(::symlink(QFile::encodeName(dst.path()).constData(), QFile::encodeName(src.path() + "/to-dst").constData()), 0);
  Recorder rec2;
  // The same engine is run again; runCopy points it at the new Recorder first. The link to dst
  // counts as a lost destination, so dst stays empty.
  EXPECT_TRUE(runCopy(engine, rec2, {node(src.path() + "/a")}, src.path() + "/to-dst").destinationLost);
  EXPECT_TRUE(tree(dst.path()).isEmpty());
}

TEST(CopyEngine, CancelMidFileRemovesThePartialFile) {
  QTemporaryDir src, dst;
  const QString big = file(src.path() + "/big.bin", QByteArray(6 * 1024 * 1024, 'B'));
  const QString after = file(src.path() + "/after.txt", "after");
  DoCopyFiles engine;
  // The hook gets the byte count written so far to the current file; it captures the engine by
  // reference and cancels once a full MiB is written.
  engine.setChunkHookForTesting([&](qint64 written) {
    if (written >= 1024 * 1024) engine.setIsCancel(true);
  });
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, {node(file(src.path() + "/first.txt", "1")), node(big), node(after)}, dst.path());
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(tree(dst.path()), QStringList({"first.txt"}));
  EXPECT_EQ(rec.progress, QList<float>({5, 33}));
}

// With an owner for created items, every entry, the link itself included, goes to that user; the
// setuid bit (04755 becomes 0755) and the capability attribute are dropped.
TEST(CopyEngine, EverythingCanBeGivenToOneUserWithoutSetIdBits) {
  QTemporaryDir src, dst;
  const QString s = src.path() + "/T";
  file(s + "/tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(QFile::encodeName(s + "/tool").constData(), 04755), 0);
  // File capabilities (version 2, effective, CAP_NET_RAW) are privileges as set-id bits are.
  const quint32 caps[5] = {0x02000001, 1u << 13, 0, 0, 0};
  ASSERT_EQ(::setxattr(QFile::encodeName(s + "/tool").constData(), "security.capability", caps, sizeof caps, 0), 0);
  // getxattr with a null buffer and size 0 returns the attribute's size, or -1 when it is absent,
  // so a value above 0 means capabilities are set.
  auto hasCaps = [](const QString& path) {
    return ::getxattr(QFile::encodeName(path).constData(), "security.capability", nullptr, 0) > 0;
  };
  ASSERT_EQ(::symlink("tool", QFile::encodeName(s + "/link").constData()), 0);
  // The destination is the user's, as a folder on their Desktop is: the copy is written as them.
  ASSERT_EQ(::chown(QFile::encodeName(dst.path()).constData(), 4321, 4322), 0);
  DoCopyFiles engine;
  engine.setOwnerForCreated(DoCopyFiles::Owner{4321, 4322});
  Recorder rec;
  EXPECT_TRUE(runCopy(engine, rec, {node(s)}, dst.path()).ok());
  for (const char* p : {"T", "T/tool", "T/link"}) {
    const struct stat st = lstatOf(dst.path() + "/" + p);
    EXPECT_EQ(st.st_uid, 4321u) << p;
    EXPECT_EQ(st.st_gid, 4322u) << p;
  }
  EXPECT_EQ(lstatOf(dst.path() + "/T/tool").st_mode & 07777, 0755u);
  EXPECT_FALSE(hasCaps(dst.path() + "/T/tool"));

  // Kept owner: the set-id bit stays with it.
  QTemporaryDir dst2;
  // An engine given no owner keeps the source owner, and with it the set-id bit and the capability
  // attribute.
  DoCopyFiles keep;
  Recorder rec2;
  EXPECT_TRUE(runCopy(keep, rec2, {node(s)}, dst2.path()).ok());
  EXPECT_EQ(lstatOf(dst2.path() + "/T/tool").st_mode & 07777, 04755u);
  EXPECT_TRUE(hasCaps(dst2.path() + "/T/tool"));
}

// Items ticked and then put aside for something else before the copy: a folder or a file swapped
// for a link, a file or a folder replaced by another one of the same kind, a file by a folder, a
// partly ticked folder swapped for a link or for another folder, and a ticked item inside one. None is copied, each is named as changed,
// and nothing of what took their places is opened (inotify on every object put in their place).
TEST(CopyEngine, ItemsThatAreNoLongerTheOnesTickedAreNamedAndNothingElseIsRead) {
  // Nodes are built from the original objects before any swap below; each later replacement stands
  // at a ticked path while the original is kept beside it under a ".was" name.
  QTemporaryDir src, outside, dst;
  const QString s = src.path(), o = outside.path();
  file(s + "/Kept/k.txt", "kept");
  file(s + "/Folder/f.txt", "folder");
  file(s + "/File.txt", "file");
  file(s + "/File2.txt", "file two");
  file(s + "/Folder2/g.txt", "folder two");
  file(s + "/FileToDir", "plain");
  file(s + "/Part/a", "a");
  file(s + "/Part/b", "b");
  file(s + "/Part2/x", "x");
  file(s + "/Part3/a", "a three");
  file(o + "/secret.txt", "secret");
  file(o + "/Other/inner.txt", "secret inner");
  file(o + "/Part/a", "secret a");
  file(o + "/Part3/a", "secret a three");

  // Part ticks a and leaves b unticked; Part2 and Part3 are partly ticked with one ticked child
  // each.
  FileNodePtr part = node(s + "/Part");
  part->state = 2;
  FileNodePtr partB = node(s + "/Part/b");
  partB->state = 0;
  part->children << node(s + "/Part/a") << partB;
  FileNodePtr part2 = node(s + "/Part2");
  part2->state = 2;
  part2->children << node(s + "/Part2/x");
  FileNodePtr part3 = node(s + "/Part3");
  part3->state = 2;
  part3->children << node(s + "/Part3/a");
  const FileNodeList ticked = {node(s + "/Kept"), node(s + "/Folder"), node(s + "/File.txt"), node(s + "/File2.txt"),
                               node(s + "/Folder2"), node(s + "/FileToDir"), part, part2, part3};

  // aside renames the object rather than deleting it, so the original still exists and the new
  // object at the path is a different one.
  auto aside = [&](const QString& path) { ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + ".was").constData()), 0); };
  auto linkTo = [&](const QString& target, const QString& path) {
    aside(path);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
  };
  linkTo(o, s + "/Folder");
  linkTo(o + "/secret.txt", s + "/File.txt");
  aside(s + "/File2.txt");
  file(s + "/File2.txt", "impostor");
  aside(s + "/Folder2");
  // The outside folder Other, with its inner.txt, is moved into Folder2's place.
  ASSERT_EQ(::rename(QFile::encodeName(o + "/Other").constData(), QFile::encodeName(s + "/Folder2").constData()), 0);
  aside(s + "/FileToDir");
  file(s + "/FileToDir/inside", "dir now");
  linkTo(o + "/Part", s + "/Part");
  // Only Part2's child is swapped, so Part2 stays the chosen folder while x becomes a link to the
  // secret file.
  linkTo(o + "/secret.txt", s + "/Part2/x");
  // A partly ticked folder replaced by another real folder, holding an item of the ticked name.
  aside(s + "/Part3");
  ASSERT_EQ(::rename(QFile::encodeName(o + "/Part3").constData(), QFile::encodeName(s + "/Part3").constData()), 0);

  // Every object that now stands where a ticked one stood, and what they hold.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  for (const QString& p : {o, o + "/secret.txt", o + "/Part", o + "/Part/a", s + "/Folder2", s + "/Folder2/inner.txt",
                           s + "/File2.txt", s + "/FileToDir", s + "/FileToDir/inside", s + "/Part3", s + "/Part3/a"})
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(p).constData(), IN_OPEN | IN_ACCESS), 0) << p.toStdString();

  DoCopyFiles engine;
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, ticked, dst.path());
  char events[4096];
  const ssize_t got = ::read(watch, events, sizeof events);
  // errno is saved straight after read, before close can change it.
  const int readErr = errno;
  ::close(watch);
  EXPECT_TRUE(got < 0 && readErr == EAGAIN) << "something put in a ticked item's place was opened or read";

  EXPECT_FALSE(r.ok());
  QStringList named;
  for (const CopyFailure& f : r.failures) {
    EXPECT_EQ(f.reason, "changed since it was chosen") << f.displayPath().toStdString();
    named << f.displayPath();
  }
  named.sort();
  QStringList expected = {s + "/File.txt", s + "/File2.txt", s + "/FileToDir", s + "/Folder", s + "/Folder2",
                          s + "/Part", s + "/Part2/x", s + "/Part3"};
  expected.sort();
  EXPECT_EQ(named, expected);
  // Eight failures: every changed item at any depth, each named once.
  EXPECT_EQ(r.failed, expected.size());
  // What was still the ticked object is copied; the partly ticked folder around the changed item
  // is rebuilt empty.
  EXPECT_EQ(tree(dst.path()), QStringList({"Kept/", "Kept/k.txt", "Part2/"}));
  EXPECT_EQ(read(dst.path() + "/Kept/k.txt"), "kept");
}

// A ticked file swapped for another in the moment between the check that it is the one chosen and
// its copy: the copy looks again and names it, and nothing of the other file is copied.
TEST(CopyEngine, AnItemSwappedRightAfterItsCheckIsNotCopied) {
  QTemporaryDir src, dst;
  const QString s = src.path();
  file(s + "/Seam.txt", "chosen");
  const FileNodeList ticked = {node(s + "/Seam.txt")};
  DoCopyFiles engine;
  // The hook runs after each path is checked and before it is copied; it acts only on Seam.txt,
  // moving the checked file aside and writing an impostor in its place.
  engine.setCheckedHookForTesting([&](const QByteArray& path) {
    if (path != QFile::encodeName(s + "/Seam.txt")) return;
    EXPECT_EQ(::rename(path.constData(), (path + ".was").constData()), 0);
    file(s + "/Seam.txt", "impostor");
  });
  Recorder rec;
  const CopyResult r = runCopy(engine, rec, ticked, dst.path());
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.failures.size(), 1);
  EXPECT_EQ(r.failures.front().displayPath(), s + "/Seam.txt");
  EXPECT_EQ(r.failures.front().reason, "changed since it was chosen");
  // The copy checks again and refuses, so neither the chosen file nor the impostor reaches dst.
  EXPECT_EQ(tree(dst.path()), QStringList());
}
