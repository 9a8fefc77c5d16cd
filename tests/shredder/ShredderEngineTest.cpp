#include "FileObjHistory.h"
#include "NativeName.h"
#include "RemoveFileAndFolder.h"
#include "SetEraserLevelVC.h"
#include "ShredderTestSupport.h"
#include "SrmCore.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileObjPtr item(const QString& path, bool isDir = false) { return FileObj::buildFileObj(path, isDir); }

QStringList results(const FileObjList& list) {
  QStringList out;
  for (const FileObjPtr& f : list) out.append(f->failStr);
  return out;
}

// The level for one test, put back afterwards.
struct Level {
  explicit Level(int times) : saved(UserDefaults::eraserTimes()) { UserDefaults::setEraserTimes(times); }
  ~Level() { UserDefaults::setEraserTimes(saved); }
  int saved;
};

}  // namespace

TEST(ShredderLevel, EraserTimesToFlags) {
  struct Case {
    int times;
    bool ssd;
    const char* flags;
  } cases[] = {{0, false, "-fsvrz"},  {1, false, "-fsvrz"}, {2, false, "-fsvrz"}, {3, false, "-fEvrz"},
               {7, false, "-fmvrz"},  {35, false, "-fvrz"}, {35, true, "-fsvrz"}, {12, false, "-fsvrz"}};
  for (const Case& c : cases)
    EXPECT_EQ(RemoveFileAndFolder::flagsFor(c.times, c.ssd), c.flags) << c.times << " " << c.ssd;

  for (const auto& [stored, read] : std::vector<std::pair<int, int>>{{0, 1}, {-4, 1}, {2, 2}, {35, 35}}) {
    Level l(stored);
    EXPECT_EQ(RemoveFileAndFolder::getEraserTimes(), read) << stored;
  }
}

// Each level's label says what runs: for files, the passes of srm's plan for the level's flags,
// the last one zeros (levels 1 and 2 run the same); for free space, the level's count of fills.
TEST(ShredderLevel, LabelsSayWhatEachLevelRuns) {
  std::vector<srm::Pass> first;
  for (int level : {1, 2, 3, 7, 35}) {
    SCOPED_TRACE(level);
    srm::Options o;
    std::vector<std::string> operands;
    std::string error;
    ASSERT_TRUE(srm::parseArguments({RemoveFileAndFolder::flagsFor(level, false).toStdString(), "x"}, o, operands,
                                    error));
    const std::vector<srm::Pass> plan = srm::passPlan(o.level, o.zero);
    ASSERT_GE(plan.size(), 2u);
    EXPECT_EQ(plan.back(), srm::bytePass(0));
    const int before = int(plan.size()) - 1;
    const QString effect = SetEraserLevelVC::levelEffect(level);
    const QString files = before == 1 && plan.front().random ? QStringLiteral("1 random pass, then zeros")
                                                            : QStringLiteral("%1 passes, then zeros").arg(before);
    EXPECT_TRUE(effect.startsWith("Files: ")) << effect.toStdString();
    EXPECT_TRUE(effect.contains(files)) << effect.toStdString();
    EXPECT_TRUE(effect.endsWith(QStringLiteral("Free space: %1 of zeros")
                                    .arg(level == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(level))))
        << effect.toStdString();
    if (level == 1) first = plan;
    // Each line says what it runs, on its own.
    EXPECT_EQ(effect, QStringLiteral("Files: %1 · Free space: %2 of zeros")
                          .arg(files, level == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(level)));
    if (level == 2) {
      EXPECT_EQ(plan, first);
    }
  }
}

TEST(ShredderEngine, ProgressBeforeEachItem) {
  struct Case {
    int items;
    std::vector<float> percents;
  } cases[] = {{1, {80}}, {2, {0, 50}}, {3, {0, 33, 66}}};
  for (const Case& c : cases) {
    Scratch s;
    FileObjList list;
    for (int i = 0; i < c.items; ++i) list.append(item(s.file(QString("f%1").arg(i), std::string(5000, 'x'))));
    const Recorder r = runList(list);
    EXPECT_EQ(r.percents, c.percents) << c.items;
    std::vector<int> indexes(size_t(c.items));
    for (int i = 0; i < c.items; ++i) indexes[size_t(i)] = i;
    EXPECT_EQ(r.indexes, indexes);
    EXPECT_EQ(r.fails, 0);
    ASSERT_EQ(r.processed.size(), list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
      EXPECT_EQ(r.processed[i].get(), list[i].get());
      EXPECT_EQ(r.paths[i], list[i]->url);
      EXPECT_EQ(list[i]->failStr, "Success");
      EXPECT_FALSE(exists(list[i]->url));
    }
  }
}

// A whole chosen tree with every kind of entry goes, and nothing outside it is touched.
TEST(ShredderEngine, ErasesAChosenTreeWithoutReachingOutside) {
  Scratch s, outside;
  const QString target = outside.file("target", "target data");
  const QString other = outside.file("other-name", "shared data");
  outside.file("dir/kept", "kept");
  s.file("T/big", std::string(3 << 20, 'b'));
  s.file("T/zero", "");
  s.folder("T/empty");
  s.file("T/deep/er/f", "f");
  ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), s.std("T/filelink").c_str()), 0);
  ASSERT_EQ(::symlink(outside.std("dir").c_str(), s.std("T/dirlink").c_str()), 0);
  ASSERT_EQ(::mkfifo(s.std("T/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::link(other.toLocal8Bit().constData(), s.std("T/hardlink").c_str()), 0);
  s.file("Tool.app/Contents/MacOS/tool", "tool");
  s.file("single", "single");

  const FileObjList chosen = {FileObj::listItem(s.path("T"), true), FileObj::listItem(s.path("Tool.app"), true),
                              FileObj::listItem(s.path("single"), false)};
  const Recorder r = runChosen(chosen);
  EXPECT_EQ(r.fails, 0);
  EXPECT_EQ(r.processed.size(), 13);
  for (const FileObjPtr& f : r.processed) EXPECT_EQ(f->failStr, "Success") << f->url.toStdString();
  for (const char* gone : {"T", "Tool.app", "single"}) EXPECT_FALSE(exists(s.path(gone))) << gone;
  EXPECT_EQ(readAll(target), "target data");
  EXPECT_EQ(readAll(other), "shared data");
  EXPECT_EQ(readAll(outside.path("dir/kept")), "kept");
}

// Which way an item goes is decided by what is on disk at its turn; an srm that cannot start fails
// only the items it was needed for, and the run goes on.
TEST(ShredderEngine, DecidesAtProcessingTimeAndSurvivesAMissingSrm) {
  Scratch s;
  const FileObjPtr content = item(s.file("content", "data"));
  const FileObjPtr emptiedLater = item(s.file("emptied", "data"));
  s.file("emptied", "");
  const FileObjPtr filledLater = item(s.file("filled", ""));
  s.file("filled", "now with data");
  const FileObjPtr solo = FileObj::listItem(s.folder("Solo.app"), true);
  s.file("Solo.app/Contents/bin", "bin");
  s.file("D/Inner.app/inner", "inner");
  const FileObjPtr folder = FileObj::listItem(s.path("D"), true);

  const Recorder r = runChosen({content, emptiedLater, filledLater, solo, folder}, s.path("no-such-srm"));
  ASSERT_EQ(r.processed.size(), 7);
  QStringList byUrl;
  for (const FileObjPtr& f : r.processed) byUrl.append(f->url.mid(s.path().size() + 1) + "=" + f->failStr);
  EXPECT_EQ(byUrl, QStringList({"content=Fail", "emptied=Success", "filled=Fail", "Solo.app=Success",
                                "D/Inner.app/inner=Fail", "D/Inner.app=Fail", "D=Fail"}));
  EXPECT_EQ(r.fails, 5);
  EXPECT_EQ(readAll(s.path("content")), "data");
  EXPECT_EQ(readAll(s.path("filled")), "now with data");
  EXPECT_EQ(readAll(s.path("D/Inner.app/inner")), "inner");
  EXPECT_FALSE(exists(s.path("Solo.app")));
}

// Many items share one srm, yet each keeps its own result, in order: a file renamed over a chosen
// one after the list was made is left alone and fails by itself, and the items after it still go.
TEST(ShredderEngine, AReplacedItemFailsAloneAndTheOthersGoOn) {
  Scratch s;
  FileObjList list;
  for (int i = 0; i < 6; ++i) list.append(item(s.file(QString("f%1").arg(i), std::string(9000 + i, 'x'))));
  list.append(item(s.path(), true));
  s.file("impostor", "impostor");
  ASSERT_EQ(::rename(s.std("impostor").c_str(), s.std("f2").c_str()), 0);

  const Recorder r = runList(list);
  EXPECT_EQ(results(r.processed), QStringList({"Success", "Success", "Fail", "Success", "Success", "Success", "Fail"}));
  EXPECT_EQ(r.fails, 2);
  EXPECT_EQ(r.indexes, std::vector<int>({0, 1, 2, 3, 4, 5, 6}));
  for (qsizetype i = 0; i < list.size(); ++i) EXPECT_EQ(r.processed[i].get(), list[i].get());
  EXPECT_EQ(readAll(s.path("f2")), "impostor");
  for (const char* name : {"f0", "f1", "f3", "f4", "f5"}) EXPECT_FALSE(exists(s.path(name))) << name;
}

// An srm that exits well but leaves the file is a failure: the effect decides.
TEST(ShredderEngine, FailureIsJudgedByEffect) {
  Scratch s;
  const FileObjList list = {item(s.file("F/survivor", "data")), item(s.path("F"), true)};
  const Recorder r = runList(list, QStringLiteral("/bin/true"));
  EXPECT_EQ(results(r.processed), QStringList({"Fail", "Fail"}));
  EXPECT_EQ(r.fails, 2);
  EXPECT_EQ(readAll(s.path("F/survivor")), "data");
}

// Short files are in srm's hands several at a time; a file listed twice (chosen beside its folder)
// is looked at again only once its first erasure is done: it is then gone by this run's hand, and
// both are erased, rather than two srm processes meeting over one file. Large enough that its 35
// passes last well past the moment the second listing is reached.
TEST(ShredderEngine, AFileListedTwiceWhileInHandIsErasedOnce) {
  Level level(35);
  Scratch s;
  const QString twice = s.file("twice", std::string(512 << 10, 't'));
  const FileObjList list = {item(twice), item(s.file("other", "other")), item(twice)};
  const Recorder r = runList(list);
  EXPECT_EQ(results(r.processed), QStringList({"Success", "Success", "Success"}));
  EXPECT_EQ(r.fails, 0);
  EXPECT_FALSE(exists(twice));
  EXPECT_FALSE(exists(s.path("other")));
}

TEST(ShredderEngine, CancelDuringTheThirdOfFiveItems) {
  Level level(35);
  Scratch s;
  FileObjList list = {item(s.file("z0", "")), item(s.file("z1", "")), nullptr, item(s.file("s3", "three")),
                      item(s.file("s4", "four"))};
  {
    // Large enough that 35 passes over it outlast the cancel by far; sparse, so making it is free.
    const int fd = ::open(s.std("big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
    ::close(fd);
  }
  list[2] = item(s.path("big"));

  Recorder r;
  RemoveFileAndFolder engine;
  engine.setDelegate(&r);
  r.onProgress = [&](int index) {
    if (index == 2) engine.isCancel();
  };
  engine.benginToTraskWithArr(list);
  EXPECT_TRUE(engine.isRunning());
  ASSERT_TRUE(waitForEnd(r));
  EXPECT_FALSE(engine.isRunning());
  EXPECT_EQ(r.percents, std::vector<float>({0, 20, 40}));
  EXPECT_EQ(results(r.processed), QStringList({"Success", "Success", "Fail"}));
  EXPECT_EQ(r.fails, 1);
  EXPECT_TRUE(exists(s.path("big")));
  EXPECT_EQ(readAll(s.path("s3")), "three");
  EXPECT_EQ(readAll(s.path("s4")), "four");
}

// Dropping the engine mid-run stops its srm and waits for its thread; no report comes afterwards.
TEST(ShredderEngine, DestroyedMidRun) {
  Level level(35);
  Scratch s;
  const int fd = ::open(s.std("big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
  ::close(fd);
  Recorder r;
  auto engine = std::make_unique<RemoveFileAndFolder>();
  engine->setDelegate(&r);
  engine->benginToTraskWithArr({item(s.path("big")), item(s.file("after", "after"))});
  while (r.percents.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  engine.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(r.ends, 0);
  EXPECT_EQ(readAll(s.path("after")), "after");
}

// Long stretches of items without a task are a loop, not a chain of calls.
TEST(ShredderEngine, HundredThousandEmptyFiles) {
  Scratch s;
  s.folder("many");
  for (int i = 0; i < 100000; ++i) {
    const int fd = ::open(s.std(QString("many/%1").arg(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  const Recorder r = runChosen({FileObj::listItem(s.path("many"), true)});
  EXPECT_EQ(r.processed.size(), 100001);
  EXPECT_EQ(r.fails, 0);
  EXPECT_EQ(r.percents.size(), 100001u);
  EXPECT_EQ(r.percents.back(), 99.0f);
  EXPECT_FALSE(exists(s.path("many")));
}

// Names are bytes: a name that is not valid UTF-8 reaches srm and the removal as the bytes the
// folder holds, whether the item was chosen or met inside a chosen folder, and its erasure is
// reported as what it was.
TEST(ShredderEngine, ErasesNamesThatAreNotUtf8) {
  struct Case {
    const char* what;
    QByteArray chosen;  // relative to the scratch folder
    bool isDir;
    int items;  // in the run list
  };
  const Case cases[] = {
      {"a folder holding them", "D", true, 5},
      {"the file by itself", "D/bad\xff", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    const QByteArray root = s.path().toUtf8();
    auto at = [&](const QByteArray& rel) { return QByteArray(root + '/' + rel); };
    ASSERT_EQ(::mkdir(at("D").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(at("D/sub\xfe").constData(), 0755), 0);
    for (const QByteArray& rel : {QByteArray("D/bad\xff"), QByteArray("D/plain"), QByteArray("D/sub\xfe/in\xe9")}) {
      const int fd = ::open(at(rel).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "some data", 9), 9);
      ::close(fd);
    }
    const QString chosenPath = NativeName::decode(at(c.chosen));
    const FileObjPtr chosen = FileObj::listItem(chosenPath, c.isDir);
    ASSERT_NE(chosen->ino, ino_t(0));

    const Recorder r = runChosen({chosen});
    EXPECT_EQ(r.fails, 0);
    ASSERT_EQ(r.processed.size(), c.items);
    for (const FileObjPtr& f : r.processed) EXPECT_EQ(f->failStr, "Success") << NativeName::shown(f->url).toStdString();
    FileObjHistory::judge({chosen}, r.processed);
    EXPECT_EQ(chosen->failStr, "Erased");
    struct stat st {};
    EXPECT_NE(::lstat(at(c.chosen).constData(), &st), 0);
    EXPECT_NE(::lstat(at("D/bad\xff").constData(), &st), 0);
    EXPECT_EQ(::lstat(at("D").constData(), &st) == 0, !c.isDir);
    EXPECT_EQ(NativeName::shown(chosen->name), c.isDir ? QString("D") : QString("bad\uFFFD"));
    // What the run left, by its bytes: the scratch folder's own clean-up goes by text and would
    // miss these names.
    for (const char* rel : {"D/plain", "D/sub\xfe/in\xe9"}) ::unlink(at(rel).constData());
    for (const char* rel : {"D/sub\xfe", "D"}) ::rmdir(at(rel).constData());
  }
}
