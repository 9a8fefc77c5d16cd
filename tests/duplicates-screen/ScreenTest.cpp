// The Duplicate Finder screen on real folders: choose or drop a folder, scan, tick, remove.
#include "CommUti.h"
#include "DarkCheck.h"
#include "DeleteAllCopiesAlert.h"
#include "DialogViewController.h"
#include "DuplicateViewController.h"
#include "FileChooserDialog.h"
#include "FolderListModel.h"
#include "InvokingUser.h"
#include "ScreenTestSupport.h"
#include "TextImageButton.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QStyle>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A folder in the test user's home holding duplicates: three copies of a document, two of a
// picture, one file alone and a link to one of the copies; and, when asked, pairs more
// (pairs/N.dat and pairs/N.dat.copy, each pair its own bytes).
struct DupFolder {
  QTemporaryDir dir{ScreenTest::home() + QStringLiteral("/dupscreen-%1-XXXXXX").arg(::getpid())};
  QByteArray doc = QByteArray(3000, 'd');
  QByteArray pic = QByteArray(5000, 'p');
  explicit DupFolder(int pairs = 0) {
    EXPECT_TRUE(dir.isValid());
    for (int i = 0; i < pairs; ++i) {
      const QByteArray bytes = QByteArray::number(i).repeated(300);
      ScreenTest::writeFile(path(QStringLiteral("pairs/%1.dat").arg(i)), bytes);
      ScreenTest::writeFile(path(QStringLiteral("pairs/%1.dat.copy").arg(i)), bytes);
    }
    ScreenTest::writeFile(path("a/report.pdf"), doc);
    ScreenTest::writeFile(path("b/report.pdf"), doc);
    ScreenTest::writeFile(path("c/report copy.pdf"), doc);
    ScreenTest::writeFile(path("a/photo.jpg"), pic);
    ScreenTest::writeFile(path("b/photo.jpg"), pic);
    ScreenTest::writeFile(path("alone.txt"), QByteArray(700, 'x'));
    EXPECT_EQ(::symlink(QFile::encodeName(path("a/report.pdf")).constData(), QFile::encodeName(path("link.pdf")).constData()), 0);
    // The files are the user's own, as in a real home: the remover works there with the user's rights.
    const UserAccount user = InvokingUser::current();
    const QString home = ScreenTest::home();
    for (const QString& up : {QFileInfo(QFileInfo(home).path()).path(), QFileInfo(home).path()})
      EXPECT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
    EXPECT_EQ(::chown(QFile::encodeName(home).constData(), user.uid, user.gid), 0);
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList all{dir.path()};
    while (it.hasNext()) all << it.next();
    for (const QString& p : all) EXPECT_EQ(::lchown(QFile::encodeName(p).constData(), user.uid, user.gid), 0);
  }
  QString path(const QString& rel) const { return dir.path() + "/" + rel; }
  QStringList existing(const QStringList& rels) const {
    QStringList out;
    for (const QString& r : rels)
      if (QFileInfo::exists(path(r))) out << r;
    return out;
  }
};

void closeAllDialogs() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = w->findChild<DialogViewController*>()) d->closeDialog();
  QApplication::processEvents();
}

struct Screen {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  DuplicateViewController view;
  SameFileDeleteViewController* vc = view.sameFileDeleteVC();
  QStringList removed;
  std::mutex removedMutex;
  QString chosen;

  // remover stands in for the program's own (which checks and removes for real) where a test
  // needs an outcome that cannot be made here.
  explicit Screen(std::function<DuplicateRemoval::Outcome(const DuplicateRemoval::Item&)> remover = nullptr) {
    view.resize(720, 600);
    auto& s = vc->services();
    s.chooseFolder = [this](QWidget*, const QString&) { return chosen; };
    s.confirmDeleteAll = [](QWidget*) { return false; };
    if (remover) {
      s.removeItem = [this, remover](const DuplicateRemoval::Item& item) {
        std::lock_guard lock(removedMutex);
        removed << item.ticked.shown;
        return remover(item);
      };
    }
    s.openFile = [](const QString&) { return true; };
    s.revealFile = [](const QString&) { return true; };
    s.openUrl = [](const QUrl&) { return true; };
  }
  ~Screen() { closeAllDialogs(); }

  void scan(const QString& folder) {
    chosen = folder;
    view.buttonAction(true);  // the round button on the start page
    ASSERT_EQ(view.indexPage(), 1);
    ASSERT_TRUE(ScreenTest::waitFor([&] { return vc->bSearchFinished(); }));
    ASSERT_EQ(view.indexPage(), 2);
  }

  // "Remove", then "Continue" in the confirmation; waits for the end.
  void removeTicked() {
    vc->removeBtnClicked();
    MarkSureDeleteVC* sure = ScreenTest::openDialog<MarkSureDeleteVC>();
    ASSERT_NE(sure, nullptr);
    sure->continueButton()->click();
    ASSERT_TRUE(ScreenTest::waitFor([&] { return !vc->isRemoving(); }));
  }
};

}  // namespace

TEST(DuplicateScreen, ChooseScanTickRemove) {
  DupFolder f;
  Screen s;  // the program's own remover
  // The start folder is the invoking user's home.
  EXPECT_EQ(s.vc->searchPath(), ScreenTest::home());
  s.scan(f.dir.path());
  DuplicateOutlineModel* m = s.vc->model();
  // Two groups (the link is no copy), in two categories.
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->categoryRoot(1)->numberOfChildren(), 1);
  EXPECT_EQ(m->categoryRoot(5)->numberOfChildren(), 1);
  EXPECT_EQ(m->categoryTitle(0), QFileInfo(f.dir.path()).fileName());
  EXPECT_EQ(s.vc->summaryLabel()->text(), QStringLiteral("5 files in %1, selected 0 files in All.").arg(m->categoryTitle(0)));

  s.vc->setAllSelectOrNoSelect();
  EXPECT_EQ(s.vc->headerBoxImage(), "checkbox_election");
  EXPECT_EQ(m->tickedCount(), 3);
  EXPECT_TRUE(s.vc->deleteButton()->isEnabled());
  // What the disk gives back: the blocks of two documents and one picture.
  auto allocated = [&](const QString& rel) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(f.path(rel)).constData(), &st), 0);
    return uint64_t(st.st_blocks) * 512;
  };
  const uint64_t freed = 2 * allocated("a/report.pdf") + allocated("a/photo.jpg");
  s.removeTicked();

  ASSERT_TRUE(s.vc->successDialog());
  EXPECT_EQ(s.vc->successDialog()->freedLabel()->text(), QStringLiteral("%1 freed").arg(CommUti::convertVolSpace(freed)));
  EXPECT_EQ(s.vc->progressDialog(), nullptr);
  EXPECT_EQ(f.existing({"a/report.pdf", "b/report.pdf", "c/report copy.pdf"}).size(), 1);
  EXPECT_EQ(f.existing({"a/photo.jpg", "b/photo.jpg"}).size(), 1);
  EXPECT_TRUE(QFileInfo::exists(f.path("alone.txt")));
  EXPECT_TRUE(QFileInfo(f.path("link.pdf")).isSymLink());
  // Every group is gone from the list: back on the start page.
  EXPECT_FALSE(m->hasGroups());
  EXPECT_EQ(s.view.indexPage(), 0);
}

// The failure dialog names every copy that stayed, with its own reason.
TEST(DuplicateScreen, KeptCopyRemovedBehindTheScreenKeepsItsTickedSibling) {
  DupFolder f;
  Screen s;  // the program's own remover
  s.scan(f.dir.path());
  DuplicateOutlineModel* m = s.vc->model();
  s.vc->segmentSelect(5);  // Pictures
  ASSERT_EQ(m->rowCount(), 1);
  const TreeNodePtr group = m->treeData()->childAtIndex(0);
  s.vc->checkboxClicked(group);  // ticks the first copy, keeps the second
  const QString ticked = dynamic_cast<SimpleNodeData*>(group->childAtIndex(0)->nodeData())->name();
  const QString kept = dynamic_cast<SimpleNodeData*>(group->childAtIndex(1)->nodeData())->name();
  ASSERT_TRUE(QFile::remove(kept));
  s.removeTicked();
  EXPECT_TRUE(QFileInfo::exists(ticked));
  ASSERT_TRUE(s.vc->failDialog());
  EXPECT_EQ(s.vc->failDialog()->failNodeText(), "These files are still there:");
  EXPECT_EQ(s.vc->failDialog()->stayedLines(), QStringList{ticked + ": " + DuplicateRemoval::noKeptCopyReason()});
}

TEST(DuplicateScreen, FailedRemovalClosesTheProgressAndSaysSo) {
  DupFolder f;
  // Root may remove anything here: a refusing remover stands for a file it could not remove.
  Screen s([](const DuplicateRemoval::Item&) {
    return DuplicateRemoval::Outcome{false, QStringLiteral("the system refused its removal (permission denied)"), 0, true};
  });
  s.scan(f.dir.path());
  s.vc->setAllSelectOrNoSelect();
  s.removeTicked();
  EXPECT_EQ(s.vc->progressDialog(), nullptr);
  ASSERT_TRUE(s.vc->failDialog());
  EXPECT_EQ(s.vc->failDialog()->failNodeText(), "Some files that require admin access can't be removed!");
  QStringList expected = s.removed;
  for (QString& line : expected) line += ": the system refused its removal (permission denied)";
  EXPECT_EQ(s.vc->failDialog()->stayedLines(), expected);
  EXPECT_EQ(expected.size(), 3);
  EXPECT_EQ(f.existing({"a/report.pdf", "b/report.pdf", "c/report copy.pdf", "a/photo.jpg", "b/photo.jpg"}).size(), 5);
  EXPECT_EQ(s.vc->model()->rowCount(), 2);
  EXPECT_EQ(s.view.indexPage(), 2);
  EXPECT_TRUE(s.vc->model()->isCanClick());
}

// What a removal leaves keeps the user's choice: the copies still there stay ticked, only those
// removed leave the list, whether the user stopped the removal or some copy could not go.
TEST(DuplicateScreen, CopiesThatStayKeepTheirTicks) {
  struct Case {
    const char* name;
    bool cancelAfterFirst;  // else the second copy is refused
  } cases[] = {{"cancelled after the first copy", true}, {"the second copy refused", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DupFolder f;
    Screen s;
    s.scan(f.dir.path());
    auto& services = s.vc->services();
    const auto realRemove = services.removeItem;
    std::mutex gate;
    std::condition_variable opened;
    bool firstDone = false, mayFinish = false;
    QStringList attempted;
    services.removeItem = [&](const DuplicateRemoval::Item& item) {
      std::unique_lock lock(gate);
      attempted << item.ticked.shown;
      const qsizetype n = attempted.size();
      lock.unlock();
      if (!c.cancelAfterFirst && n == 2)
        return DuplicateRemoval::Outcome{false, QStringLiteral("the system refused its removal"), 0, true};
      const DuplicateRemoval::Outcome outcome = realRemove(item);
      if (c.cancelAfterFirst && n == 1) {
        // Holds the removal until the user's Cancel has been taken.
        lock.lock();
        firstDone = true;
        opened.wait(lock, [&] { return mayFinish; });
      }
      return outcome;
    };
    s.vc->setAllSelectOrNoSelect();
    DuplicateOutlineModel* m = s.vc->model();
    const QList<TreeNodePtr> ticked = m->allSelectNumArr();
    ASSERT_EQ(ticked.size(), 3);
    s.vc->removeBtnClicked();
    MarkSureDeleteVC* sure = ScreenTest::openDialog<MarkSureDeleteVC>();
    ASSERT_NE(sure, nullptr);
    sure->continueButton()->click();
    if (c.cancelAfterFirst) {
      ASSERT_TRUE(ScreenTest::waitFor([&] {
        std::lock_guard lock(gate);
        return firstDone;
      }));
      ASSERT_NE(s.vc->progressDialog(), nullptr);
      s.vc->progressDialog()->cancelEraserButton()->click();
      {
        std::lock_guard lock(gate);
        mayFinish = true;
      }
      opened.notify_all();
    }
    ASSERT_TRUE(ScreenTest::waitFor([&] { return !s.vc->isRemoving(); }));
    ASSERT_TRUE(s.vc->failDialog());
    // The copies removed went; those still there are still ticked, and nothing else is.
    const auto nameOf = [](const TreeNodePtr& leaf) {
      return dynamic_cast<SimpleNodeData*>(leaf->nodeData())->name();
    };
    const QStringList stayed = c.cancelAfterFirst ? QStringList{nameOf(ticked[1]), nameOf(ticked[2])}
                                                  : QStringList{nameOf(ticked[1])};
    for (const TreeNodePtr& leaf : ticked)
      EXPECT_EQ(QFileInfo::exists(nameOf(leaf)), stayed.contains(nameOf(leaf))) << nameOf(leaf).toStdString();
    QStringList stillTicked;
    for (const TreeNodePtr& leaf : m->allSelectNumArr()) stillTicked << nameOf(leaf);
    EXPECT_EQ(stillTicked.join(", ").toStdString(), stayed.join(", ").toStdString());
    EXPECT_EQ(m->tickedCount(), stayed.size());
    EXPECT_TRUE(s.vc->summaryLabel()->text().contains(QStringLiteral("selected %1 file").arg(stayed.size())))
        << s.vc->summaryLabel()->text().toStdString();
    EXPECT_TRUE(s.vc->deleteButton()->isEnabled());
    EXPECT_EQ(attempted.size(), c.cancelAfterFirst ? 1 : 3);
    closeAllDialogs();
  }
}

// A long removal runs on several threads side by side, each with the user's rights and its own
// remover: every ticked copy goes once, every kept copy stays, and the space given back is the sum
// of what each thread freed.
TEST(DuplicateScreen, ManyCopiesAreRemovedSideBySide) {
  constexpr int kPairs = 1500;
  DupFolder f(kPairs);
  Screen s;  // the program's own remover
  auto& services = s.vc->services();
  const auto realRemove = services.removeItem;
  std::mutex gate;
  std::condition_variable joined;
  std::set<std::thread::id> threads;
  QHash<QByteArray, int> calls;
  services.removeItem = [&](const DuplicateRemoval::Item& item) {
    std::unique_lock lock(gate);
    threads.insert(std::this_thread::get_id());
    const bool first = calls.isEmpty();
    ++calls[item.ticked.path];
    joined.notify_all();
    // The first copy waits until another thread takes one, so that the run shows it has several.
    if (first) joined.wait_for(lock, std::chrono::seconds(60), [&] { return threads.size() > 1; });
    lock.unlock();
    return realRemove(item);
  };
  s.scan(f.dir.path());
  DuplicateOutlineModel* m = s.vc->model();
  uint64_t freed = 0;
  for (const TreeNodePtr& group : m->allTreeNode()->children()) {
    for (const TreeNodePtr& copy : group->children()) {
      const auto* d = dynamic_cast<const SimpleNodeData*>(copy->nodeData());
      if (!d || !d->rawPath().endsWith(".copy")) continue;
      s.vc->checkboxClicked(copy);
      struct stat st {};
      EXPECT_EQ(::stat(d->rawPath().constData(), &st), 0);
      freed += uint64_t(st.st_blocks) * 512;
    }
  }
  ASSERT_EQ(m->tickedCount(), kPairs);
  s.removeTicked();

  ASSERT_TRUE(s.vc->successDialog());
  EXPECT_EQ(s.vc->successDialog()->freedLabel()->text(), QStringLiteral("%1 freed").arg(CommUti::convertVolSpace(freed)));
  int left = 0, lost = 0;
  for (int i = 0; i < kPairs; ++i) {
    left += QFileInfo::exists(f.path(QStringLiteral("pairs/%1.dat.copy").arg(i))) ? 1 : 0;
    lost += QFileInfo::exists(f.path(QStringLiteral("pairs/%1.dat").arg(i))) ? 0 : 1;
  }
  EXPECT_EQ(left, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(calls.size(), kPairs);
  for (auto it = calls.cbegin(); it != calls.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  EXPECT_GT(threads.size(), 1U);
}

TEST(DuplicateScreen, RemoveWithNothingTickedDoesNothing) {
  DupFolder f;
  Screen s([](const DuplicateRemoval::Item&) { return DuplicateRemoval::Outcome{true, QString(), 0}; });
  s.scan(f.dir.path());
  s.vc->removeBtnClicked();
  s.view.buttonAction(false);  // the round button would remove on the result page
  EXPECT_EQ(ScreenTest::openDialog<MarkSureDeleteVC>(), nullptr);
  s.vc->deleteFileButtonAction();
  EXPECT_FALSE(s.vc->isRemoving());
  EXPECT_EQ(s.vc->progressDialog(), nullptr);
  EXPECT_TRUE(s.removed.isEmpty());
}

TEST(DuplicateScreen, DropTakesOnlyAFolderGivenFirst) {
  DupFolder f;
  struct Case {
    QStringList paths;
    bool taken;
  };
  const Case cases[] = {
      {{f.dir.path(), f.path("alone.txt")}, true},
      {{f.path("alone.txt"), f.dir.path()}, false},
      {{f.path("missing")}, false},
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(!DragOneFileView::folderFromPaths(c.paths).isEmpty(), c.taken) << c.paths.join(",").toStdString();

  Screen s;
  EXPECT_FALSE(s.vc->dragView()->performDrop({f.path("alone.txt")}));
  EXPECT_EQ(s.view.indexPage(), 0);
  EXPECT_TRUE(s.vc->dragView()->performDrop({f.dir.path()}));
  EXPECT_EQ(s.view.indexPage(), 1);
  EXPECT_EQ(s.vc->searchPath(), f.dir.path());
  EXPECT_EQ(s.vc->titleLabel()->toolTip(), f.dir.path());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.vc->bSearchFinished(); }));
  EXPECT_EQ(s.vc->model()->rowCount(), 2);
}

TEST(DuplicateScreen, DeleteAllNeedsTheUsersYes) {
  DupFolder f;
  Screen s;
  s.scan(f.dir.path());
  s.vc->segmentSelect(5);
  const TreeNodePtr group = s.vc->model()->treeData()->childAtIndex(0);
  s.vc->checkboxClicked(group);
  s.vc->checkboxClicked(group->childAtIndex(1));  // "Cancel"
  EXPECT_EQ(s.vc->model()->tickedCount(), 1);
  s.vc->services().confirmDeleteAll = [](QWidget*) { return true; };
  s.vc->checkboxClicked(group->childAtIndex(1));
  EXPECT_EQ(s.vc->model()->tickedCount(), 2);
  EXPECT_EQ(s.vc->headerBoxImage(), "checkbox_yes");
  s.removeTicked();
  EXPECT_EQ(f.existing({"a/photo.jpg", "b/photo.jpg"}).size(), 0);
  ASSERT_TRUE(s.vc->successDialog());
}

TEST(DuplicateScreen, ContextMenuOpensAndRevealsAsTheUser) {
  DupFolder f;
  Screen s;
  QStringList opened, revealed;
  s.vc->services().openFile = [&](const QString& p) { return opened << p, true; };
  s.vc->services().revealFile = [&](const QString& p) { return revealed << p, true; };
  s.scan(f.dir.path());
  const TreeNodePtr group = s.vc->model()->treeData()->childAtIndex(0);
  EXPECT_EQ(s.vc->contextMenuFor(group), nullptr);
  QMenu* menu = s.vc->contextMenuFor(group->childAtIndex(0));
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Open");
  EXPECT_EQ(actions[1]->text(), "Reveal in Folder");
  actions[0]->trigger();
  actions[1]->trigger();
  const QString leaf = dynamic_cast<SimpleNodeData*>(group->childAtIndex(0)->nodeData())->name();
  EXPECT_EQ(opened, QStringList{leaf});
  EXPECT_EQ(revealed, QStringList{leaf});
  delete menu;
}

TEST(DuplicateScreen, StopReturnsToTheStartPage) {
  DupFolder f;
  Screen s;
  s.chosen = f.dir.path();
  s.view.buttonAction(true);
  s.view.buttonAction(true);  // the round button on the progress page stops
  EXPECT_TRUE(s.vc->isStopScan());
  EXPECT_FALSE(s.vc->pollRunning());
  ASSERT_TRUE(ScreenTest::waitFor([&] { return s.vc->bSearchFinished() && s.view.indexPage() == 0; }));
}

// The result says how much the scan could not look into: here a folder too deep for the open
// files the process has left. The test takes all but a few dozen of them (its soft limit raised to
// the hard one, as the search does) for the length of the scan.
TEST(DuplicateScreen, ResultSaysWhatWasLeftOut) {
  EXPECT_EQ(SameFileDeleteViewController::leftOutText(0, 0), QString());
  EXPECT_EQ(SameFileDeleteViewController::leftOutText(1, 0),
            QStringLiteral("1 folder could not be read and was left out of the search."));
  EXPECT_EQ(SameFileDeleteViewController::leftOutText(2, 1),
            QStringLiteral("2 folders and 1 file could not be read and were left out of the search."));

  DupFolder f;
  QString deep = f.path("deep");
  for (int i = 0; i < 200; ++i) deep += QStringLiteral("/d");
  ASSERT_TRUE(QDir().mkpath(deep));
  Screen s;
  struct Taken {
    std::vector<int> fds;
    ~Taken() {
      for (int fd : fds) ::close(fd);
    }
  } taken;
  {
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    for (int fd; (fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0;) taken.fds.push_back(fd);
    for (int i = 0; i < 60 && !taken.fds.empty(); ++i) {
      ::close(taken.fds.back());
      taken.fds.pop_back();
    }
  }
  s.scan(f.dir.path());
  for (int fd : std::exchange(taken.fds, {})) ::close(fd);
  EXPECT_EQ(s.vc->model()->rowCount(), 2);
  EXPECT_FALSE(s.vc->leftOutLabel()->isHidden());
  EXPECT_EQ(s.vc->leftOutLabel()->text(),
            QStringLiteral("1 folder could not be read and was left out of the search."));

  // A scan that sees everything says nothing of the kind.
  s.vc->backButtonActionClicked();
  s.scan(f.dir.path());
  EXPECT_TRUE(s.vc->leftOutLabel()->isHidden());
  QDir(f.path("deep")).removeRecursively();
}

// The folder comes from the program's own chooser in its folder form: the selected folder, or the
// one shown when none is selected; "Cancel" starts nothing.
TEST(DuplicateScreen, ChooserGivesTheSelectedOrTheShownFolder) {
  DupFolder f;
  DuplicateViewController view;
  SameFileDeleteViewController* vc = view.sameFileDeleteVC();
  vc->services().confirmDeleteAll = [](QWidget*) { return false; };
  struct Case {
    QString select;  // empty: none
    bool cancel;
    QString expected;  // the folder searched; empty: no search
  };
  const QList<Case> cases = {{"b", false, f.path("b")}, {"", false, f.dir.path()}, {"a", true, ""}};
  for (const Case& c : cases) {
    const QString before = vc->searchPath();
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* chooser = ScreenTest::openDialog<FileChooserDialog>();
      if (!chooser || acted) return;
      EXPECT_EQ(chooser->mode(), FileChooserDialog::Mode::Folder);
      if (!chooser->setDirectory(f.dir.path())) return;
      acted = true;
      chooser->fileModel()->waitForListed();
      // Files are not offered: only the three folders.
      EXPECT_EQ(chooser->fileModel()->rowCount(), 3);
      if (!c.select.isEmpty()) chooser->selectNames({c.select});
      (c.cancel ? chooser->cancelButton() : chooser->addButton())->click();
    });
    poll.start();
    view.buttonAction(true);
    poll.stop();
    ASSERT_TRUE(acted);
    if (c.expected.isEmpty()) {
      EXPECT_EQ(view.indexPage(), 0);
      EXPECT_EQ(vc->searchPath(), before);
      continue;
    }
    EXPECT_EQ(vc->searchPath(), c.expected);
    ASSERT_TRUE(ScreenTest::waitFor([&] { return vc->bSearchFinished(); }));
    view.backButtonAction();
  }
}

// The confirmation says what will happen: how many files go, and which lose every copy.
TEST(DuplicateScreen, ConfirmationSaysWhatWillHappen) {
  DupFolder f;
  Screen s;
  s.scan(f.dir.path());
  s.vc->setAllSelectOrNoSelect();
  s.vc->removeBtnClicked();
  MarkSureDeleteVC* sure = ScreenTest::openDialog<MarkSureDeleteVC>();
  ASSERT_NE(sure, nullptr);
  EXPECT_EQ(sure->text(), "3 ticked files will be removed. One copy of each file stays.");
  sure->cancelButton()->click();
  QApplication::processEvents();

  s.vc->services().confirmDeleteAll = [](QWidget*) { return true; };
  s.vc->segmentSelect(5);
  const TreeNodePtr photos = s.vc->model()->treeData()->childAtIndex(0);
  for (const TreeNodePtr& copy : photos->children())
    if (!s.vc->model()->isTicked(copy.get())) s.vc->checkboxClicked(copy);
  s.vc->segmentSelect(0);
  s.vc->removeBtnClicked();
  sure = ScreenTest::openDialog<MarkSureDeleteVC>();
  ASSERT_NE(sure, nullptr);
  EXPECT_EQ(sure->text(),
            "4 ticked files will be removed. No copy stays of this file:\nphoto.jpg\n\nOne copy of each other file stays.");
  sure->cancelButton()->click();
}

namespace {

double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Every text of the dialogs shows whole, inside its dialog, and reads well on its background.
TEST(DuplicateScreen, DialogsShowTheirWholeTextReadably) {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  auto* sure = new MarkSureDeleteVC;
  sure->setRemoval(7, {"holiday.jpg", "a rather long file name of a report.pdf"}, true);
  auto* fail = new DuplicationDetFailViewController;
  fail->setTitle("Some files were not removed");
  fail->setFailNode("These files are still there:");
  fail->setStayedFiles({{"/home/alice/Pictures/2023/holiday.jpg", "changed since the search"}});
  EXPECT_EQ(fail->stayedLines(), QStringList{"/home/alice/Pictures/2023/holiday.jpg: changed since the search"});
  const QList<DialogViewController*> dialogs = {new DeleteAllCopiesAlert, sure, fail,
                                                new DuplicationDetSuccessViewController(123456)};
  for (DialogViewController* d : dialogs) {
    SCOPED_TRACE(d->metaObject()->className());
    QPointer<StatusAttachedWindow> host = presentDialog(d, nullptr);
    ASSERT_TRUE(host);
    QApplication::processEvents();
    const QColor background = DarkCheck::dominantColor(host->grab().toImage());
    for (QLabel* label : d->findChildren<QLabel*>()) {
      if (label->text().trimmed().isEmpty() || !label->isVisible()) continue;
      SCOPED_TRACE(label->text().toStdString());
      const QRect r = label->geometry();
      EXPECT_TRUE(d->rect().contains(r));
      if (label->wordWrap()) {
        EXPECT_GE(r.height(), label->heightForWidth(r.width()));
      } else {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), r.width());
      }
      EXPECT_GE(contrast(label->palette().color(QPalette::WindowText), background), 4.5);
    }
    for (QWidget* button : d->findChildren<TextImageButton*>()) EXPECT_TRUE(d->rect().contains(button->geometry()));
    d->closeDialog();
    QApplication::processEvents();
  }
}

// Copies show by their path inside the chosen folder (whole in the tool tip), with an icon of
// their kind, under headers that fit; a new search shows no sort it did not make.
TEST(DuplicateScreen, ListLooksRight) {
  DupFolder f;
  Screen s;
  s.scan(f.dir.path());
  DuplicateOutlineModel* m = s.vc->model();
  const QModelIndex docs = m->index(0, 0);
  ASSERT_TRUE(docs.isValid());
  QStringList shown;
  for (int r = 0; r < m->rowCount(docs); ++r) {
    const QModelIndex leaf = m->index(r, DuplicateOutlineModel::NameColumn, docs);
    shown << leaf.data().toString();
    EXPECT_EQ(leaf.data(Qt::ToolTipRole).toString(), f.path(leaf.data().toString()));
  }
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"a/report.pdf", "b/report.pdf", "c/report copy.pdf"}));
  EXPECT_EQ(s.vc->outline()->textElideMode(), Qt::ElideLeft);

  const QImage generic = s.vc->style()->standardIcon(QStyle::SP_FileIcon).pixmap(16).toImage();
  const QImage pdf = s.vc->iconForPath("x/a.pdf", {}).pixmap(16).toImage();
  const QImage jpg = s.vc->iconForPath("x/a.jpg", {}).pixmap(16).toImage();
  EXPECT_NE(pdf, generic);
  EXPECT_NE(jpg, generic);
  EXPECT_NE(pdf, jpg);

  const QFontMetrics header(CommUti::lightFont(12));
  for (int c = DuplicateOutlineModel::NameColumn; c < m->columnCount(); ++c) {
    const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_GE(s.vc->outline()->columnWidth(c), header.horizontalAdvance(title) + 28) << title.toStdString();
  }

  m->sortByColumnClick(DuplicateOutlineModel::NameColumn);
  EXPECT_FALSE(m->indicatorFor(DuplicateOutlineModel::NameColumn).isEmpty());
  s.view.backButtonAction();
  s.scan(f.dir.path());
  EXPECT_TRUE(m->indicatorFor(DuplicateOutlineModel::NameColumn).isEmpty());
}
