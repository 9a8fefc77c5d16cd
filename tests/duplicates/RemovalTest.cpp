// The removal of ticked copies judged by its effect: whatever happens between the search and the
// removal, the content of a ticked copy still exists somewhere on disk afterwards; only an
// untouched copy goes. Real files, a real loop-device volume for the mount inside the folder.
#include "../srm/LoopVolume.h"
#include "DuplicateFilesOpt.h"
#include "DuplicateRemoval.h"
#include "InvokingUser.h"
#include "TestTree.h"

#include <QString>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Some regular file below root (links not followed) holds exactly these bytes.
bool contentExists(const std::string& root, const std::string& bytes) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink() || !it->is_regular_file()) continue;
    if (it->file_size() == bytes.size() && readAll(it->path()) == bytes) return true;
  }
  return false;
}

struct Scan {
  std::shared_ptr<SimpleTreeNode> root;
  explicit Scan(const std::string& folder) {
    DuplicateFilesOpt opt;
    opt.setIconProvider(nullptr);
    opt.beginSearchAtPath(QString::fromStdString(folder), 0);
    if (!opt.getDuplicateFiles(root)) root.reset();
  }
  // Every leaf of every group, by its real path.
  std::vector<TreeNodePtr> leaves() const {
    std::vector<TreeNodePtr> out;
    if (!root) return out;
    for (const TreeNodePtr& g : root->children())
      for (const TreeNodePtr& l : g->children()) out.push_back(l);
    return out;
  }
  TreeNodePtr leaf(const std::string& path) const {
    for (const TreeNodePtr& l : leaves())
      if (data(l)->rawPath().toStdString() == path) return l;
    return nullptr;
  }
  static const SimpleNodeData* data(const TreeNodePtr& n) { return dynamic_cast<const SimpleNodeData*>(n->nodeData()); }
};

// Ticks the copies at these paths and removes them as the screen does: one run, one remover.
std::vector<DuplicateRemoval::Outcome> removeTicked(const Scan& scan, const std::vector<std::string>& paths) {
  QList<TreeNodePtr> ticked;
  for (const std::string& p : paths) {
    TreeNodePtr l = scan.leaf(p);
    EXPECT_TRUE(l) << p;
    if (l) ticked.append(l);
  }
  std::vector<DuplicateRemoval::Outcome> out;
  DuplicateRemoval::Remover remover;
  for (const DuplicateRemoval::Item& item : DuplicateRemoval::snapshot(ticked)) out.push_back(remover.remove(item));
  return out;
}

void writeKeepingTimes(const std::string& path, const std::string& bytes, bool restoreMtime) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << bytes;
  if (restoreMtime) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
}

}  // namespace

// A pair of files (keep/f.dat kept, tick/f.dat ticked) or of bundles (keep/X.app kept, tick/X.app
// ticked), something done between the search and the removal, and what must follow.
TEST(Removal, NothingWithoutAnUnchangedKeptCopy) {
  const std::string body = randomBytes(9000, 1);
  const std::string other = randomBytes(9000, 2);  // same size, other bytes
  struct Case {
    const char* what;
    bool bundle;
    std::function<void(const TestTree&)> meanwhile;
    bool removed;
  };
  const Case cases[] = {
      {"nothing changed", false, [](const TestTree&) {}, true},
      {"kept copy edited in place at the same size", false,
       [&](const TestTree& t) { writeKeepingTimes(t.path("keep/f.dat"), other, false); }, false},
      {"kept copy replaced by rename, as editors save", false,
       [&](const TestTree& t) {
         t.write("keep/.f.dat.swp", other);
         ASSERT_EQ(::rename(t.path("keep/.f.dat.swp").c_str(), t.path("keep/f.dat").c_str()), 0);
       },
       false},
      {"kept copy replaced by rename with a file of the same bytes", false,
       [&](const TestTree& t) {
         t.write("keep/.f.dat.swp", body);
         ASSERT_EQ(::rename(t.path("keep/.f.dat.swp").c_str(), t.path("keep/f.dat").c_str()), 0);
       },
       false},
      {"kept copy's folder swapped for a link to a folder with a same-bytes file", false,
       [&](const TestTree& t) {
         ASSERT_EQ(::rename(t.path("keep").c_str(), t.path("moved").c_str()), 0);
         t.write("elsewhere/f.dat", body);
         ASSERT_EQ(::symlink(t.path("elsewhere").c_str(), t.path("keep").c_str()), 0);
       },
       false},
      {"kept copy's folder swapped for a link to a folder with a same-size file", false,
       [&](const TestTree& t) {
         ASSERT_EQ(::rename(t.path("keep").c_str(), t.path("moved").c_str()), 0);
         writeKeepingTimes(t.path("moved/f.dat"), other, false);
         t.write("elsewhere/f.dat", other);
         ASSERT_EQ(::symlink(t.path("elsewhere").c_str(), t.path("keep").c_str()), 0);
       },
       false},
      {"ticked file changed with its modification time put back", false,
       [&](const TestTree& t) { writeKeepingTimes(t.path("tick/f.dat"), other, true); }, false},
      {"kept bundle emptied", true,
       [](const TestTree& t) {
         fs::remove_all(t.path("keep/X.app/Contents"));
       },
       false},
      {"file added to the ticked bundle", true,
       [&](const TestTree& t) { t.write("tick/X.app/Contents/added.txt", other); }, false},
      {"nothing changed in the bundles", true, [](const TestTree&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTree t;
    const std::string name = c.bundle ? "X.app" : "f.dat";
    for (const char* side : {"keep", "tick"}) {
      if (c.bundle) {
        t.write(std::string(side) + "/X.app/Contents/bin/tool", body);
        t.write(std::string(side) + "/X.app/Contents/Info.plist", "<plist/>");
      } else {
        t.write(std::string(side) + "/f.dat", body);
      }
    }
    const Scan scan(t.root());
    ASSERT_EQ(scan.leaves().size(), 2u);
    c.meanwhile(t);
    const auto outcomes = removeTicked(scan, {t.path("tick/" + name)});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].removed, c.removed) << outcomes[0].reason.toStdString();
    EXPECT_EQ(fs::exists(fs::symlink_status(t.path("tick/" + name))), !c.removed);
    EXPECT_TRUE(contentExists(t.root(), body));
    if (!c.removed) {
      EXPECT_TRUE(outcomes[0].reason == DuplicateRemoval::changedReason() ||
                  outcomes[0].reason == DuplicateRemoval::noKeptCopyReason())
          << outcomes[0].reason.toStdString();
      EXPECT_EQ(outcomes[0].freed, 0u);
    }
    // What turned up in the ticked bundle is still there.
    if (fs::exists(t.path("tick/X.app/Contents/added.txt"))) {
      EXPECT_EQ(readAll(t.path("tick/X.app/Contents/added.txt")), other);
    }
  }
}

// The same pairs, changed at the last moments: after the ticked copy was judged removable, where
// only the last checks before the removal stand between the change and the loss.
TEST(Removal, ChangeRightBeforeTheRemovalKeepsTheCopy) {
  const std::string body = randomBytes(9000, 21);
  const std::string other = randomBytes(9000, 22);
  struct Case {
    const char* what;
    bool bundle;
    DuplicateRemoval::Moment at;
    std::function<void(const TestTree&)> meanwhile;
    const char* stays;  // what must still hold `written` afterwards
    std::string written;
    QString reason;
  };
  const Case cases[] = {
      {"another file renamed over the ticked name", false, DuplicateRemoval::Moment::LastLook,
       [&](const TestTree& t) {
         t.write("tick/.f.dat.new", other);
         ASSERT_EQ(::rename(t.path("tick/.f.dat.new").c_str(), t.path("tick/f.dat").c_str()), 0);
       },
       "tick/f.dat", other, DuplicateRemoval::changedReason()},
      {"the ticked file written to", false, DuplicateRemoval::Moment::Judged,
       [&](const TestTree& t) {
         std::ofstream(t.path("tick/f.dat"), std::ios::binary | std::ios::app) << "more";
       },
       "tick/f.dat", body + "more", DuplicateRemoval::changedReason()},
      {"a file added inside the ticked bundle", true, DuplicateRemoval::Moment::Judged,
       [&](const TestTree& t) { t.write("tick/X.app/Contents/added.txt", other); }, "tick/X.app/Contents/added.txt",
       other, QStringLiteral("changed while it was being removed: what was added stays")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTree t;
    for (const char* side : {"keep", "tick"}) {
      if (c.bundle) {
        t.write(std::string(side) + "/X.app/Contents/bin/tool", body);
        t.write(std::string(side) + "/X.app/Contents/Info.plist", "<plist/>");
      } else {
        t.write(std::string(side) + "/f.dat", body);
      }
    }
    const std::string ticked = t.path(c.bundle ? "tick/X.app" : "tick/f.dat");
    const Scan scan(t.root());
    ASSERT_EQ(scan.leaves().size(), 2u);
    int calls = 0;
    DuplicateRemoval::setHookForTesting([&](DuplicateRemoval::Moment at, const QByteArray& path) {
      EXPECT_EQ(path.toStdString(), ticked);
      if (at != c.at) return;
      ++calls;
      c.meanwhile(t);
    });
    const auto outcomes = removeTicked(scan, {ticked});
    DuplicateRemoval::setHookForTesting({});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].removed);
    EXPECT_EQ(outcomes[0].reason, c.reason);
    EXPECT_EQ(readAll(t.path(c.stays)), c.written);
    EXPECT_EQ(readAll(t.path(c.bundle ? "keep/X.app/Contents/bin/tool" : "keep/f.dat")), body);
  }
}

// The kept copy changed while its bytes were read, after the part that changed was compared:
// what was read no longer is what it holds, so it does not count as a copy.
TEST(Removal, KeptCopyChangedWhileComparedDoesNotCount) {
  const std::string body = randomBytes(9000, 31);
  struct Case {
    const char* what;
    std::function<void(const TestTree&)> meanwhile;
    std::string kept;  // what the kept copy holds afterwards
  };
  const Case cases[] = {
      {"grown past the size compared",
       [](const TestTree& t) { std::ofstream(t.path("keep/f.dat"), std::ios::binary | std::ios::app) << "more"; },
       body + "more"},
      {"written at the same size with its modification time put back",
       [](const TestTree& t) { writeKeepingTimes(t.path("keep/f.dat"), randomBytes(9000, 32), true); },
       randomBytes(9000, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTree t;
    t.write("keep/f.dat", body);
    t.write("tick/f.dat", body);
    const Scan scan(t.root());
    ASSERT_EQ(scan.leaves().size(), 2u);
    int calls = 0;
    DuplicateRemoval::setHookForTesting([&](DuplicateRemoval::Moment at, const QByteArray&) {
      if (at != DuplicateRemoval::Moment::Compared) return;
      ++calls;
      c.meanwhile(t);
    });
    const auto outcomes = removeTicked(scan, {t.path("tick/f.dat")});
    DuplicateRemoval::setHookForTesting({});
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].removed);
    EXPECT_EQ(outcomes[0].reason, DuplicateRemoval::noKeptCopyReason());
    EXPECT_EQ(readAll(t.path("tick/f.dat")), body);
    EXPECT_EQ(readAll(t.path("keep/f.dat")), c.kept);
  }
}

// A kept copy recorded as the ticked file itself (the same name, or another name of the same
// file) is no copy: removing the ticked name would take the only bytes with it. The search lists
// one name per file, so only a list made by hand holds such a pair.
TEST(Removal, TickedFileIsNotItsOwnKeptCopy) {
  const std::string body = randomBytes(7000, 33);
  for (const bool otherName : {false, true}) {
    SCOPED_TRACE(otherName ? "another name of the ticked file" : "the ticked name itself");
    TestTree t;
    t.write("d/f.dat", body);
    struct stat st {};
    ASSERT_EQ(::lstat(t.path("d/f.dat").c_str(), &st), 0);
    SimpleNodeData::Identity identity;
    identity.stamp = ObjectStamp::of(st);
    identity.known = true;
    DuplicateRemoval::Item item;
    item.ticked = {QByteArray::fromStdString(t.path("d/f.dat")), QStringLiteral("f.dat"), identity};
    DuplicateRemoval::Copy kept = item.ticked;
    if (otherName) {
      ASSERT_EQ(::link(t.path("d/f.dat").c_str(), t.path("d/g.dat").c_str()), 0);
      ASSERT_EQ(::lstat(t.path("d/f.dat").c_str(), &st), 0);
      identity.stamp = ObjectStamp::of(st);  // the new link moved the change time
      item.ticked.identity = identity;
      kept = {QByteArray::fromStdString(t.path("d/g.dat")), QStringLiteral("g.dat"), identity};
    }
    item.kept = {kept};
    const DuplicateRemoval::Outcome outcome = DuplicateRemoval::remove(item);
    EXPECT_FALSE(outcome.removed);
    EXPECT_EQ(outcome.reason, DuplicateRemoval::noKeptCopyReason());
    EXPECT_EQ(readAll(t.path("d/f.dat")), body);
  }
}

// Kept copies in many folders, all but the last changed since the search: the folders opened to
// look at them do not close the ticked copy's own, and the copy goes once the last one holds.
TEST(Removal, ManyKeptFoldersLeaveTheTickedFolderOpen) {
  const std::string body = randomBytes(5000, 41);
  const std::string other = randomBytes(5000, 42);
  TestTree t;
  auto copy = [&](const std::string& rel) {
    t.write(rel, body);
    struct stat st {};
    EXPECT_EQ(::lstat(t.path(rel).c_str(), &st), 0);
    SimpleNodeData::Identity identity;
    identity.stamp = ObjectStamp::of(st);
    identity.known = true;
    return DuplicateRemoval::Copy{QByteArray::fromStdString(t.path(rel)), QStringLiteral("f.dat"), identity};
  };
  DuplicateRemoval::Item item;
  item.ticked = copy("tick/f.dat");
  for (int i = 0; i < 6; ++i) item.kept.append(copy("keep" + std::to_string(i) + "/f.dat"));
  for (int i = 0; i < 5; ++i) writeKeepingTimes(t.path("keep" + std::to_string(i) + "/f.dat"), other, false);
  DuplicateRemoval::Remover remover;
  const DuplicateRemoval::Outcome outcome = remover.remove(item);
  EXPECT_TRUE(outcome.removed) << outcome.reason.toStdString();
  EXPECT_FALSE(fs::exists(t.path("tick/f.dat")));
  EXPECT_EQ(readAll(t.path("keep5/f.dat")), body);
}

// A bundle that holds the invoking user's home, or is it, is never removed, even with an
// unchanged twin elsewhere.
TEST(Removal, BundleHoldingTheHomeStays) {
  const std::string body = randomBytes(4000, 23);
  for (const char* home : {"tick/X.app/Contents", "tick/X.app"}) {
    SCOPED_TRACE(home);
    TestTree t;
    for (const char* side : {"keep", "tick"}) {
      t.write(std::string(side) + "/X.app/Contents/bin/tool", body);
      t.write(std::string(side) + "/X.app/Contents/Info.plist", "<plist/>");
    }
    const Scan scan(t.root());
    ASSERT_TRUE(scan.leaf(t.path("tick/X.app")));
    InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), QString::fromStdString(t.path(home)), 65534, 65534});
    const auto outcomes = removeTicked(scan, {t.path("tick/X.app")});
    InvokingUser::clearForTesting();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].removed);
    EXPECT_EQ(outcomes[0].reason, QStringLiteral("the home folder is never removed"));
    EXPECT_EQ(readAll(t.path("tick/X.app/Contents/bin/tool")), body);
  }
}

TEST(Removal, EveryCopyGoesOnlyWhenConfirmedAndUnchanged) {
  TestTree t;
  const std::string body = randomBytes(5000, 3);
  t.write("a/f", body);
  t.write("b/f", body);
  const Scan scan(t.root());
  struct stat st {};
  ASSERT_EQ(::stat(t.path("a/f").c_str(), &st), 0);
  const uint64_t allocated = uint64_t(st.st_blocks) * 512;
  // Both ticked: the user confirmed; the one changed since the search still stays.
  writeKeepingTimes(t.path("b/f"), randomBytes(5000, 4), true);
  const auto outcomes = removeTicked(scan, {t.path("a/f"), t.path("b/f")});
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].removed);
  EXPECT_EQ(outcomes[0].freed, allocated);
  EXPECT_FALSE(outcomes[1].removed);
  EXPECT_TRUE(fs::exists(t.path("b/f")));
}

// "Freed" is what the disk got back: a file's blocks, and only when its last name went.
TEST(Removal, FreedIsTheSpaceReallyGivenBack) {
  const std::string body = randomBytes(20000, 11);
  {
    SCOPED_TRACE("a bundle whose files are hard links of the kept bundle's files");
    TestTree t;
    t.write("keep/X.app/Contents/bin/tool", body);
    t.write("keep/X.app/Contents/Info.plist", "<plist/>");
    t.mkdirs("tick/X.app/Contents/bin");
    for (const char* f : {"X.app/Contents/bin/tool", "X.app/Contents/Info.plist"})
      ASSERT_EQ(::link(t.path(std::string("keep/") + f).c_str(), t.path(std::string("tick/") + f).c_str()), 0);
    const Scan scan(t.root());
    ASSERT_TRUE(scan.leaf(t.path("tick/X.app")));
    const auto outcomes = removeTicked(scan, {t.path("tick/X.app")});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
    EXPECT_FALSE(fs::exists(t.path("tick/X.app")));
    EXPECT_EQ(outcomes[0].freed, 0u);
    EXPECT_EQ(readAll(t.path("keep/X.app/Contents/bin/tool")), body);
  }
  {
    SCOPED_TRACE("a bundle of its own frees the blocks of its files");
    TestTree t;
    for (const char* side : {"keep", "tick"}) t.write(std::string(side) + "/X.app/Contents/bin/tool", body);
    struct stat st {};
    ASSERT_EQ(::stat(t.path("tick/X.app/Contents/bin/tool").c_str(), &st), 0);
    const Scan scan(t.root());
    const auto outcomes = removeTicked(scan, {t.path("tick/X.app")});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
    EXPECT_EQ(outcomes[0].freed, uint64_t(st.st_blocks) * 512);
  }
  {
    SCOPED_TRACE("a sparse file holding one block of data in 64 MiB");
    TestTree t;
    const uint64_t length = 64ull << 20;
    for (const char* f : {"keep/s.img", "tick/s.img"}) {
      t.write(f, "");
      const int fd = ::open(t.path(f).c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::ftruncate(fd, off_t(length)), 0);
      ASSERT_EQ(::pwrite(fd, body.data(), 4096, 1 << 20), 4096);
      ::close(fd);
    }
    struct stat st {};
    ASSERT_EQ(::stat(t.path("tick/s.img").c_str(), &st), 0);
    const uint64_t allocated = uint64_t(st.st_blocks) * 512;
    ASSERT_LT(allocated, length);
    const Scan scan(t.root());
    const auto outcomes = removeTicked(scan, {t.path("tick/s.img")});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
    EXPECT_EQ(outcomes[0].freed, allocated);
  }
}

namespace {

// Makes the folders `names` one inside the other below dir, relative to each other (so without a
// limit on the path's length), and writes `bytes` into a file `file` in the last one.
void writeDeep(const std::string& dir, const std::vector<std::string>& names, const std::string& file,
               const std::string& bytes) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const std::string& n : names) {
    ASSERT_EQ(::mkdirat(fd, n.c_str(), 0755), 0) << std::strerror(errno);
    const int next = ::openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0) << std::strerror(errno);
    fd = next;
  }
  const int f = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ::close(fd);
  ASSERT_GE(f, 0);
  ASSERT_EQ(::write(f, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ::close(f);
}

// The process's soft open-file limit for one scope, given back after it.
struct OpenFileLimit {
  struct rlimit saved {};
  explicit OpenFileLimit(rlim_t soft) {
    EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const struct rlimit now{std::min(soft, saved.rlim_max), saved.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &now), 0) << std::strerror(errno);
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
};

}  // namespace

// Deep trees are searched whole: a copy whose path is longer than PATH_MAX, and one 1,900 folders
// deep while the process starts with the usual limit of 1,024 open files. Each is found with its
// twin near the top and can be removed.
TEST(Removal, CopiesDeepDownAreFoundAndRemovable) {
  const std::string body = randomBytes(3000, 13);
  struct Case {
    const char* what;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"a path over 4096 bytes", std::vector<std::string>(25, std::string(200, 'n'))},
      {"1,900 folders deep", std::vector<std::string>(1900, "d")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OpenFileLimit limit(1024);
    if (limit.saved.rlim_max < 4096) GTEST_SKIP() << "the hard open-file limit is below what the deep walk needs";
    TestTree t;
    t.write("top/f", body);
    writeDeep(t.root(), c.folders, "f", body);
    std::string deep = t.root();
    for (const std::string& n : c.folders) deep += "/" + n;
    deep += "/f";
    const Scan scan(t.root());
    ASSERT_TRUE(scan.leaf(deep)) << scan.leaves().size() << " copies found";
    ASSERT_TRUE(scan.leaf(t.path("top/f")));
    const auto outcomes = removeTicked(scan, {deep});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
    struct stat st {};
    EXPECT_NE(SafeFs::statAt(SafeFs::openParent(deep).dir.get(), "f", st), true);
    EXPECT_EQ(readAll(t.path("top/f")), body);
  }
}

// A link directly in the chosen folder: what lies outside is never listed, an in-tree pair is
// listed once, by its real paths, and can be removed.
TEST(Removal, TopLevelLinksListNothingOutsideAndInTreeFilesByTheirRealPath) {
  TestTree t, outside;
  const std::string body = randomBytes(3000, 5);
  outside.write("o/copy1", body);
  outside.write("o/copy2", body);
  t.write("in/a", randomBytes(4000, 6));
  t.write("in/b", readAll(t.path("in/a")));
  ASSERT_EQ(::symlink(outside.path("o").c_str(), t.path("out").c_str()), 0);
  ASSERT_EQ(::symlink(t.path("in").c_str(), t.path("again").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path("o/copy1").c_str(), t.path("filelink").c_str()), 0);
  const Scan scan(t.root());
  std::vector<std::string> listed;
  for (const TreeNodePtr& l : scan.leaves()) listed.push_back(Scan::data(l)->rawPath().toStdString());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{t.path("in/a"), t.path("in/b")}));
  const auto outcomes = removeTicked(scan, {t.path("in/b")});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
  EXPECT_TRUE(fs::exists(t.path("in/a")));
  EXPECT_TRUE(fs::exists(outside.path("o/copy1")) && fs::exists(outside.path("o/copy2")));

  // A folder chosen through a link is searched by its real path.
  TestTree viaLink;
  ASSERT_EQ(::symlink(t.root().c_str(), viaLink.path("chosen").c_str()), 0);
  t.write("in/c", readAll(t.path("in/a")));
  const Scan again(viaLink.path("chosen"));
  ASSERT_TRUE(again.leaf(t.path("in/c")));
  EXPECT_TRUE(removeTicked(again, {t.path("in/c")}).at(0).removed);
}

// A copy in the invoking user's home goes with that user's rights: the user's own goes, one in a
// folder of the home that only root may change stays and says the system refused it.
TEST(Removal, CopiesInTheHomeGoWithTheUsersRights) {
  TestTree t;
  const std::string body = randomBytes(4000, 9);
  const std::string home = t.path("home");
  // A copy outside the home, in a folder only root may enter: it goes with the caller's own rights,
  // also right after copies that took the user's.
  for (const char* copy : {"home/keep/f", "home/mine/f", "home/sys/f", "rootonly/f"}) t.write(copy, body);
  ASSERT_EQ(::chmod(t.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(t.path("rootonly").c_str(), 0700), 0);
  for (const auto& e : fs::recursive_directory_iterator(home))
    ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(t.path("home/sys").c_str(), 0, 0), 0);
  InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), QString::fromStdString(home), 65534, 65534});
  const Scan scan(t.root());
  const auto outcomes = removeTicked(scan, {t.path("home/mine/f"), t.path("home/sys/f"), t.path("rootonly/f")});
  InvokingUser::clearForTesting();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
  EXPECT_FALSE(outcomes[1].removed);
  EXPECT_TRUE(outcomes[1].denied) << outcomes[1].reason.toStdString();
  EXPECT_TRUE(outcomes[2].removed) << outcomes[2].reason.toStdString();
  EXPECT_TRUE(fs::exists(t.path("home/sys/f")));
  EXPECT_TRUE(fs::exists(t.path("home/keep/f")));
  // The run over, the thread has its own rights again.
  EXPECT_EQ(uid_t(::syscall(SYS_setfsuid, uid_t(-1))), ::geteuid());
  EXPECT_EQ(gid_t(::syscall(SYS_setfsgid, gid_t(-1))), ::getegid());
}

// A kept copy that the user may not read is no reason to think it changed: the ticked copy stays
// and says what is wrong.
TEST(Removal, KeptCopyThatCannotBeReadSaysSo) {
  const std::string body = randomBytes(4000, 12);
  for (const char* locked : {"home/keep/f", "home/keep"}) {
    SCOPED_TRACE(locked);
    TestTree t;
    const std::string home = t.path("home");
    for (const char* copy : {"home/keep/f", "home/tick/f"}) t.write(copy, body);
    ASSERT_EQ(::chmod(t.root().c_str(), 0755), 0);
    for (const auto& e : fs::recursive_directory_iterator(home))
      ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    const Scan scan(t.root());
    ASSERT_EQ(::chmod(t.path(locked).c_str(), 0), 0);
    InvokingUser::setForTesting(UserAccount{QStringLiteral("nobody"), QString::fromStdString(home), 65534, 65534});
    const auto outcomes = removeTicked(scan, {t.path("home/tick/f")});
    InvokingUser::clearForTesting();
    ASSERT_EQ(::chmod(t.path(locked).c_str(), 0755), 0);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].removed);
    EXPECT_EQ(outcomes[0].reason, DuplicateRemoval::keptUnreadableReason());
    EXPECT_EQ(readAll(t.path("home/tick/f")), body);
  }
}

TEST(Removal, NameThatIsNotUtf8IsShownReplacedAndRemovedByItsRealName) {
  TestTree t;
  const std::string body = randomBytes(2000, 7);
  const std::string bad = t.path("d/caf\xe9-\xff.dat");
  t.write("d/good.dat", body);
  t.write("d/caf\xe9-\xff.dat", body);
  const Scan scan(t.root());
  const TreeNodePtr leaf = scan.leaf(bad);
  ASSERT_TRUE(leaf);
  EXPECT_TRUE(Scan::data(leaf)->name().contains(QChar::ReplacementCharacter));
  const auto outcomes = removeTicked(scan, {bad});
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
  EXPECT_FALSE(fs::exists(fs::symlink_status(bad)));
  EXPECT_TRUE(fs::exists(t.path("d/good.dat")));
}

// A volume mounted inside the chosen folder is searched, and a copy on it can be removed.
TEST(Removal, VolumeMountedInsideTheFolderIsSearchedAndItsCopyRemoved) {
  ASSERT_TRUE(LoopVolume::privateMounts());
  TestTree images;
  TestTree t;
  t.mkdirs("mnt");
  {
    LoopVolume volume(images.path("vol.img"), t.path("mnt"), 16);
    ASSERT_TRUE(volume.ok()) << volume.error();
    const std::string body = randomBytes(6000, 8);
    t.write("home/copy", body);
    t.write("mnt/deep/copy", body);
    const Scan scan(t.root());
    ASSERT_TRUE(scan.leaf(t.path("mnt/deep/copy")));
    ASSERT_TRUE(scan.leaf(t.path("home/copy")));
    const auto outcomes = removeTicked(scan, {t.path("mnt/deep/copy")});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].removed) << outcomes[0].reason.toStdString();
    EXPECT_FALSE(fs::exists(t.path("mnt/deep/copy")));
    EXPECT_EQ(readAll(t.path("home/copy")), body);

    // A bind mount that shows the folder again inside itself: each file is listed once, so the
    // same file is never offered as its own copy.
    t.write("mnt/deep/copy", body);
    t.mkdirs("again");
    ASSERT_EQ(::mount(t.root().c_str(), t.path("again").c_str(), nullptr, MS_BIND | MS_REC, nullptr), 0);
    const Scan looped(t.root());
    EXPECT_EQ(looped.leaves().size(), 2u);
    EXPECT_EQ(::umount2(t.path("again").c_str(), MNT_DETACH), 0);
    EXPECT_TRUE(volume.unmount());
  }
}
