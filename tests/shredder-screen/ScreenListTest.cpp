/*
 * Tests the Erase Files screen's list, its pop-ups and its dialogs by driving the screen's own
 * actions and reading its testing accessors. The ScreenList fixture gives each test a fresh screen
 * with no slide time. It swaps in recorders for opening, revealing, links and alerts, and uses a
 * non-blocking dialog runner so presented dialogs return at once. Each test writes its files into
 * a temp folder of its own and adds them with viewDragAction. The results are checked through
 * valueArr, the list model and label texts flattened by plain(). The sort menu and the progress
 * and confirmation dialogs are also tried on their own, with small recorder delegates.
 */
#include "AppStyle.h"
#include "FileChooserDialog.h"
#include "FileEraserFailViewController.h"
#include "FileEraserListModel.h"
#include "FileEraserProgressViewController.h"
#include "FolderListModel.h"
#include "FileEraserSortVC.h"
#include "FileEraserViewController.h"
#include "LeftOutViewController.h"
#include "MakeSureFileEraserViewControoler.h"
#include "ProgressView.h"
#include "RightBgView.h"
#include "ScreenTestSupport.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The label holds rich text, so it is parsed as HTML and only its words are kept. For example
// "Selected: 1/3 Items" compares equal even though the 1 sits inside a bold span.
QString plain(const QLabel* l) {
  QTextDocument doc;
  doc.setHtml(l->text());
  return doc.toPlainText();
}

class ScreenList : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenTest::resetResources();
    screen.setSlideDurationForTesting(0);
    // The four services, in order, open a path, reveal a path, open a link and show an alert. Each
    // recorder appends to its own list, and the first three report success.
    screen.setServicesForTesting({[this](const QString& p) { opened << p; return true; },
                                  [this](const QString& p) { revealed << p; return true; },
                                  [this](const QUrl& u) { links << u; return true; },
                                  [this](const QString& t) { alerts << t; }});
    screen.resize(720, 600);
    screen.show();
  }
  // Flushes deferred deletes so menus and dialogs closed with deleteLater are gone before the next
  // test starts.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Writes the file with the given number of 'x' bytes and returns its full path.
  QString file(const QString& rel, int bytes) {
    return ScreenTest::writeFile(dir.path() + "/" + rel, QByteArray(bytes, 'x'));
  }
  QString folder(const QString& rel) {
    QDir().mkpath(dir.path() + "/" + rel);
    return dir.path() + "/" + rel;
  }
  // Reads names from valueArr, the screen's own item list in list order, so a sort shows up here
  // without going through the view.
  QStringList names() const {
    QStringList out;
    for (const FileObjPtr& f : screen.valueArr()) out << f->name;
    return out;
  }

  // Members are destroyed in reverse order, so the screen goes before the temp folder whose paths
  // it holds, and the runner goes first of all.
  QTemporaryDir dir;
  FileEraserViewController screen;
  QStringList opened, revealed, alerts;
  QList<QUrl> links;
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
};

}  // namespace

// Both a path repeated within one drop and a path dropped again add it only once.
TEST_F(ScreenList, AddingKeepsOneEntryPerPathAndStopsAtTheRootFolder) {
  const QString a = file("a.txt", 10), b = file("b.txt", 10), c = file("c.txt", 10);
  screen.viewDragAction({a, a});
  screen.viewDragAction({a});
  EXPECT_EQ(names(), QStringList{"a.txt"});
  // The root folder ends the drop at that point: b, before it, is added, but c, after it, is not.
  screen.viewDragAction({b, "/", c});
  EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt"}));
  // Pseudo file systems and missing paths are not listed; a link is listed as itself.
  QFile::link(folder("target"), dir.path() + "/link");
  screen.viewDragAction({"/proc/self/status", dir.path() + "/missing", dir.path() + "/link"});
  EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt", "link"}));
  // A link to a folder is listed as a non-folder entry under the link's own name, not as its
  // target.
  EXPECT_FALSE(screen.valueArr().last()->isDir);
  EXPECT_EQ(screen.listModel()->rowCount(), 3);
  // A choice of nothing addable leaves the empty state alone.
  FileEraserViewController other;
  other.setSlideDurationForTesting(0);
  other.viewDragAction({"/"});
  EXPECT_FALSE(other.isListState());
}

// With nothing ticked the counter reads "Total: n Item(s)", with "Item" for one. With anything
// ticked it reads "Selected: ticked/all Items", the ticked count in bold.
TEST_F(ScreenList, CounterTickAllAndEraseButton) {
  const QString a = file("a", 1), b = file("b", 1), c = file("c", 1);
  screen.viewDragAction({a});
  EXPECT_EQ(plain(screen.selectCountLabel()), "Selected: 1/1 Items");
  screen.selectListButton(0);
  EXPECT_EQ(plain(screen.selectCountLabel()), "Total: 1 Item");
  EXPECT_EQ(screen.selectAllButton()->imageName(ImageStateButton::kNormal), "checkbox_no");
  EXPECT_FALSE(screen.eraserFileButton()->buttonEnabled());

  // New rows arrive ticked, so rows 1 and 2 are toggled off to get back to nothing ticked.
  screen.viewDragAction({b, c});
  screen.selectListButton(1);
  screen.selectListButton(2);
  EXPECT_EQ(plain(screen.selectCountLabel()), "Total: 3 Items");
  screen.selectListButton(1);
  EXPECT_EQ(plain(screen.selectCountLabel()), "Selected: 1/3 Items");
  EXPECT_TRUE(screen.selectCountLabel()->text().contains("font-weight:700\">1</span>"));
  EXPECT_EQ(screen.selectAllButton()->imageName(ImageStateButton::kNormal), "checkbox_election");
  EXPECT_TRUE(screen.eraserFileButton()->buttonEnabled());

  QTest::mouseClick(screen.selectAllButton(), Qt::LeftButton);  // partly ticked: ticks all
  // aSelectAllState is 0 for none ticked, 1 for some (as the mixed "checkbox_election" image
  // shows) and 2 for all.
  EXPECT_EQ(screen.aSelectAllState(), 2);
  EXPECT_EQ(screen.selectAllButton()->imageName(ImageStateButton::kNormal), "checkbox_yes");
  QTest::mouseClick(screen.selectAllButton(), Qt::LeftButton);  // all ticked: unticks all
  EXPECT_EQ(screen.aSelectAllState(), 0);
  EXPECT_FALSE(screen.eraserFileButton()->buttonEnabled());
  // With nothing ticked "Erase Now" asks nothing.
  screen.eraserNowButtonAction();
  EXPECT_FALSE(screen.makeSureVC());

  // Emptying the list goes back to the drop view: the main view is shown and the list view hidden.
  QTest::mouseClick(screen.emptyButton(), Qt::LeftButton);
  EXPECT_TRUE(screen.valueArr().isEmpty());
  EXPECT_FALSE(screen.isListState());
  EXPECT_FALSE(screen.mainView()->isHidden());
  EXPECT_TRUE(screen.listView()->isHidden());
}

// A screen made with only what its first frame shows makes its list the moment a drop needs it.
TEST_F(ScreenList, AScreenMadeForTheFirstFrameTakesADropAtOnce) {
  // ShownFirst builds only what the first frame shows, so listView is null until a drop needs it.
  // finishBuilding afterwards keeps the rows already listed.
  FileEraserViewController lean(nullptr, FileEraserViewController::Build::ShownFirst);
  lean.setSlideDurationForTesting(0);
  lean.show();
  EXPECT_EQ(lean.listView(), nullptr);
  lean.viewDragAction({file("a", 1), file("b", 1)});
  ASSERT_NE(lean.listView(), nullptr);
  EXPECT_TRUE(lean.isListState());
  EXPECT_TRUE(lean.listView()->isVisible());
  EXPECT_EQ(lean.listModel()->rowCount(), 2);
  EXPECT_EQ(plain(lean.selectCountLabel()), "Selected: 2/2 Items");
  EXPECT_TRUE(lean.eraserFileButton()->buttonEnabled());
  lean.finishBuilding();
  EXPECT_EQ(lean.listModel()->rowCount(), 2);
}

TEST_F(ScreenList, SortByNameAndSizeBothWays) {
  screen.viewDragAction({file("b", 300), folder("dir"), file("a", 20), file("c", 5000)});
  // The type is 0 for name and 1 for size; the direction is 0 for up and 1 for down. By size
  // upward: dir (0 bytes), a (20), b (300), c (5000).
  screen.selectSortbyType(1, 0);
  EXPECT_EQ(names(), (QStringList{"dir", "a", "b", "c"}));  // a folder counts 0 bytes
  screen.selectSortbyType(1, 1);
  EXPECT_EQ(names(), (QStringList{"c", "b", "a", "dir"}));
  screen.selectSortbyType(0, 0);
  EXPECT_EQ(names(), (QStringList{"a", "b", "c", "dir"}));
  // By name downward, "dir" comes before "c" because 'd' sorts after 'c'.
  screen.selectSortbyType(0, 1);
  EXPECT_EQ(names(), (QStringList{"dir", "c", "b", "a"}));
  // The model's first item matches valueArr, so sorting reorders the model as well.
  EXPECT_EQ(screen.listModel()->item(0)->name, "dir");

  // The menu opens preselected with the last choice and reports a click with the stored key.
  QTest::mouseClick(screen.sortButton(), Qt::LeftButton);
  // The menu's rows 0 to 2 are the sort types and rows 3 and 4 the directions. It opens with name
  // and downward ticked, so icons 0 and 4 show, and row 3 switches to upward while keeping the
  // type.
  FileEraserSortVC* menu = screen.fileEraserSortVC();
  ASSERT_TRUE(menu);
  // It opens under its button and stays inside the window.
  ASSERT_TRUE(screen.sortAttachedWindow());
  const QRect popup = screen.sortAttachedWindow()->geometry();
  EXPECT_TRUE(screen.window()->rect().contains(popup)) << popup.x() << "," << popup.right();
  // Both points are in window coordinates: the popup's top must sit at or below the sort button's
  // bottom edge.
  EXPECT_GE(popup.top(), screen.sortButton()->mapTo(screen.window(), QPoint(0, 0)).y() + screen.sortButton()->height());
  EXPECT_TRUE(menu->icon(0)->isVisibleTo(menu->row(0)));
  EXPECT_TRUE(menu->icon(4)->isVisibleTo(menu->row(4)));
  QTest::mousePress(menu->row(3), Qt::LeftButton);
  EXPECT_EQ(screen.sortAD(), 0);
  EXPECT_EQ(screen.sortType(), 0);
  EXPECT_EQ(names(), (QStringList{"a", "b", "c", "dir"}));
  // Picking a row closes the popup.
  EXPECT_FALSE(screen.sortAttachedWindow());
}

TEST(SortMenu, PreselectionAndRows) {
  struct Rec : FileEraserSortVCDelegate {
    QVector<std::pair<int, int>> picks;
    void selectSortbyType(int t, int ad) override { picks.append({t, ad}); }
  } rec;
  FileEraserSortVC menu;
  menu.setDelegate(&rec);
  // Type 2 ticks row 2 and direction 1 ticks row 4; no other row's icon shows.
  menu.setSortType(2, 1);
  EXPECT_TRUE(menu.icon(2)->isVisibleTo(menu.row(2)));
  EXPECT_TRUE(menu.icon(4)->isVisibleTo(menu.row(4)));
  EXPECT_FALSE(menu.icon(0)->isVisibleTo(menu.row(0)));
  // Setting the sort from code reports nothing to the delegate; only a click does.
  EXPECT_TRUE(rec.picks.isEmpty());
  // Type 1 is taken while the unknown direction is ignored, so clicking row 4 reports {1,1} and
  // row 0 then reports {0,1}.
  menu.setSortType(1, 7);  // an unknown direction leaves the direction alone
  EXPECT_EQ(menu.sortAD(), 1);
  QTest::mousePress(menu.row(4), Qt::LeftButton);
  QTest::mousePress(menu.row(0), Qt::LeftButton);
  EXPECT_EQ(rec.picks, (QVector<std::pair<int, int>>{{1, 1}, {0, 1}}));
  // The row under the pointer is filled, and no longer once it has left.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(menu.row(3), &enter);
  EXPECT_TRUE(menu.row(3)->isMouseIn());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(menu.row(3), &leave);
  EXPECT_FALSE(menu.row(3)->isMouseIn());
}

TEST_F(ScreenList, ContextMenuActsOnTheRowClicked) {
  const QString a = file("a", 1), b = file("b", 1);
  screen.viewDragAction({a, b});
  CustomTableView* t = screen.valueTableView();
  // Targets the name cell of the second row, the file b.
  const QRect second = t->visualRect(screen.listModel()->index(1, FileEraserListModel::kName));
  QTest::mouseClick(t->viewport(), Qt::RightButton, {}, second.center());
  QMenu* menu = screen.contextMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Open");
  EXPECT_EQ(menu->actions()[1]->text(), "Reveal in Folder");
  // The list changes before the user picks: the menu still acts on the item it was opened on.
  screen.selectSortbyType(0, 1);
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();
  EXPECT_EQ(opened, QStringList{b});
  EXPECT_EQ(revealed, QStringList{b});
  // Outside any row: no menu.
  menu->close();
  // Flushes the closed menu's deferred delete so the next check does not find it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The point is five pixels above the viewport's bottom, below the two rows, so no row is hit.
  QTest::mouseClick(t->viewport(), Qt::RightButton, {}, QPoint(20, t->viewport()->height() - 5));
  EXPECT_FALSE(screen.contextMenu());

  // An item made with no path brings up the "Cannot open file" alert through the alert recorder.
  screen.openFinderWhenClickItems(std::make_shared<FileObj>());
  EXPECT_EQ(alerts, QStringList{"Cannot open file"});
  QTest::mouseClick(screen.helpButton(), Qt::LeftButton);
  EXPECT_EQ(links, QList<QUrl>{QUrl("UserGuide/erase-files.html")});
}

// The chooser opens on the Desktop folder in the test home.
TEST_F(ScreenList, ChooserTakesFilesAndFoldersFromTheDesktop) {
  const QString desktop = ScreenTest::home() + "/Desktop";
  QDir().mkpath(desktop + "/Photos");
  ScreenTest::writeFile(desktop + "/notes.txt", "n");
  QTest::mouseClick(screen.mainAddButton(), Qt::LeftButton);
  FileChooserDialog* chooser = screen.chooser();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->directory(), desktop);
  // Names chosen before their rows are in are selected as the listing brings them.
  chooser->selectNames({"notes.txt", "Photos"});
  // Names chosen before their rows exist are applied as the listing loads, so the test polls until
  // both paths are selected.
  ASSERT_TRUE(ScreenTest::waitFor([&] { return chooser->selectedPaths().size() == 2; }));
  QTest::mouseClick(chooser->addButton(), Qt::LeftButton);
  EXPECT_TRUE(chooser->isDialogClosed());
  // The names are sorted before comparing, so the order in which the chooser hands them over is
  // not part of the check.
  QStringList got = names();
  got.sort();
  EXPECT_EQ(got, (QStringList{"Photos", "notes.txt"}));
  EXPECT_TRUE(screen.isListState());
  // The test home is shared by later tests, so the Desktop entries are removed here.
  QFile::remove(desktop + "/notes.txt");
  QDir(desktop + "/Photos").removeRecursively();

  // Root's home stands for the user's.
  FileChooserDialog mapped;
  // A path under root's home is mapped to the same place in the test home.
  ASSERT_TRUE(mapped.setDirectory("/root/Desktop"));
  EXPECT_EQ(mapped.directory(), desktop);
}

// Places, a typed path, the keyboard, a visible selection and the program's size units.
TEST_F(ScreenList, ChooserPlacesPathFieldAndKeyboard) {
  const QString home = ScreenTest::home();
  const QString docs = home + "/Documents";
  QDir().mkpath(docs + "/Taxes");
  ScreenTest::writeFile(docs + "/Taxes/2025.pdf", QByteArray(2048, 'x'));
  ScreenTest::writeFile(docs + "/letter.txt", "l");
  QTest::mouseClick(screen.mainAddButton(), Qt::LeftButton);
  FileChooserDialog* chooser = screen.chooser();
  ASSERT_TRUE(chooser);

  QStringList places;
  // Places are read in view order: Home and Desktop come first, and Documents is somewhere after
  // them.
  for (int i = 0; i < chooser->placesView()->count(); ++i) places << chooser->placesView()->item(i)->text();
  ASSERT_GE(places.size(), 3);
  EXPECT_EQ(places.mid(0, 2), (QStringList{"Home", "Desktop"}));
  EXPECT_TRUE(places.contains("Documents"));
  chooser->openPlace(int(places.indexOf("Documents")));
  EXPECT_EQ(chooser->directory(), docs);
  EXPECT_EQ(chooser->pathField()->text(), docs);

  // A typed path: a folder opens; a file opens its folder with it chosen; nonsense changes nothing.
  chooser->pathField()->setText("~/Documents/Taxes/2025.pdf");
  // "~" expands to the test home, and a file path opens the folder that holds it; that folder
  // holds only the pdf.
  EXPECT_TRUE(chooser->goToTypedPath());
  EXPECT_EQ(chooser->directory(), docs + "/Taxes");
  ASSERT_TRUE(ScreenTest::waitFor([&] { return chooser->fileModel()->rowCount() == 1; }));
  chooser->selectNames({"2025.pdf"});
  EXPECT_EQ(chooser->selectedPaths(), QStringList{docs + "/Taxes/2025.pdf"});
  // Column 1 shows the size in the list model's units, which are 1000-based, as "1.50 KB" for 1500
  // bytes.
  const QModelIndex pdf = chooser->fileModel()->index(chooser->fileModel()->rowOf("2025.pdf"), 0);
  EXPECT_EQ(chooser->shownText(pdf.sibling(pdf.row(), 1)), FileEraserListModel::byteToSizeWithByte(2048));
  EXPECT_EQ(chooser->shownText(pdf), "2025.pdf");
  EXPECT_EQ(chooser->fileView()->palette().color(QPalette::Highlight), AppStyle::accent());
  chooser->pathField()->setText("/no/such/folder");
  EXPECT_FALSE(chooser->goToTypedPath());
  EXPECT_EQ(chooser->directory(), docs + "/Taxes");

  // A folder reached through a link opens at its real path, with its entries.
  ASSERT_TRUE(QFile::link(docs, home + "/DocsLink"));
  chooser->pathField()->setText("~/DocsLink");
  EXPECT_TRUE(chooser->goToTypedPath());
  EXPECT_EQ(chooser->directory(), docs);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return chooser->fileModel()->rowCount() == 2; }));
  QFile::remove(home + "/DocsLink");

  // Enter on a folder opens it; Enter on a file adds it.
  chooser->setDirectory(docs);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return chooser->fileModel()->rowCount() == 2; }));
  // Activating a row does what Enter does: on a folder it opens the folder.
  chooser->activate(chooser->fileModel()->index(chooser->fileModel()->rowOf("Taxes"), 0));
  EXPECT_EQ(chooser->directory(), docs + "/Taxes");
  ASSERT_TRUE(ScreenTest::waitFor([&] { return chooser->fileModel()->rowCount() == 1; }));
  chooser->activate(chooser->fileModel()->index(chooser->fileModel()->rowOf("2025.pdf"), 0));
  EXPECT_TRUE(chooser->isDialogClosed());
  EXPECT_EQ(names(), QStringList{"2025.pdf"});
  // Clears Documents out of the test home so later tests see it empty.
  QDir(docs).removeRecursively();
}

TEST_F(ScreenList, PanelsSlideInAndOut) {
  // The level panel opens on the stored level, so storing 3 shows "3". The default of 1 is put
  // back at the end.
  UserDefaults::setEraserTimes(3);
  QTest::mouseClick(screen.setButton(), Qt::LeftButton);
  ASSERT_TRUE(screen.setEraserLevelVC());
  // With no slide time the panel is already in its final place.
  EXPECT_EQ(screen.setEraserLevelView()->pos(), QPoint(0, 0));
  EXPECT_EQ(screen.setEraserLevelVC()->eraserLevel(), "3");
  screen.setEraserLevelVC()->cancelButtonAction();
  EXPECT_TRUE(screen.setEraserLevelView()->isHidden());
  UserDefaults::setEraserTimes(1);
}

TEST(ShredderDialogs, ProgressConfirmationAndTime) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  struct Rec : FileEraserProVCDelegate, MakeSureFileEraserVCDelegate {
    int cancels = 0, confirms = 0;
    void cancelEraserButtonAction(QObject*) override { ++cancels; }
    void makeSureToEraserSelectFiles() override { ++confirms; }
  } rec;
  auto* pro = new FileEraserProgressViewController;
  pro->setDelegate(&rec);
  presentDialog(pro, ScreenTest::mainWindow());
  // The bar never shows less than 2 percent: inputs 0, 1 and 2 all show 2, while 55 shows as 55.
  for (const auto& [in, shown] : std::vector<std::pair<float, float>>{{0, 2}, {1, 2}, {2, 2}, {55, 55}}) {
    pro->setRemoveProgress(in, "/x", "0 of 4 items");
    EXPECT_EQ(pro->progressBar()->percent(), shown) << in;
  }
  EXPECT_EQ(pro->eraserRoundLabel()->text(), "0 of 4 items");
  QTest::mouseClick(pro->cancelEraserButton(), Qt::LeftButton);
  EXPECT_EQ(rec.cancels, 1);
  EXPECT_FALSE(pro->isDialogClosed());  // stays until its owner closes it
  pro->closeWindow();

  // OK and No both close the question, but only OK calls makeSureToEraserSelectFiles, so confirms
  // ends at 1.
  for (bool confirm : {true, false}) {
    auto* ask = new MakeSureFileEraserViewControoler;
    ask->setDelegate(&rec);
    presentDialog(ask, ScreenTest::mainWindow());
    QTest::mouseClick(confirm ? ask->okButton() : ask->noButton(), Qt::LeftButton);
    EXPECT_TRUE(ask->isDialogClosed());
  }
  EXPECT_EQ(rec.confirms, 1);

  // elapsedText gives h:mm:ss, so 3725 seconds is 1 h 2 min 5 s, "1:02:05".
  EXPECT_EQ(FileEraserViewController::elapsedText(0), "0:00:00");
  EXPECT_EQ(FileEraserViewController::elapsedText(65), "0:01:05");
  EXPECT_EQ(FileEraserViewController::elapsedText(3725), "1:02:05");
  // Sizes use 1000-based units with two decimals: 2500000 gives "2.50 MB". Anything below 1000
  // stays in "byte".
  EXPECT_EQ(FileEraserListModel::byteToSizeWithByte(999), "999 byte");
  EXPECT_EQ(FileEraserListModel::byteToSizeWithByte(1500), "1.50 KB");
  EXPECT_EQ(FileEraserListModel::byteToSizeWithByte(2500000), "2.50 MB");
  EXPECT_EQ(FileEraserListModel::byteToSizeWithByte(1000000000000ULL), "1.00 TB");
  // Deletes the closed dialogs before the runner goes out of scope.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Items on file systems whose data overwriting cannot reach are left out, and the user is told which
// and why, as for NTFS. A tmpfs of the test's own stands for them (the others need images).
TEST_F(ScreenList, ItemsOnMemoryFileSystemsAreLeftOutWithANotice) {
  // The mount point is named after the process id so runs that overlap do not collide. The mount
  // needs the privilege to mount, and the assert prints errno's text if it fails.
  const QString mountPoint = folder(QStringLiteral("tmpfs-%1").arg(::getpid()));
  ASSERT_EQ(::mount("orvelle-test", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=1m"),
            0)
      << std::strerror(errno);
  // The guard detaches the tmpfs when the scope ends, even when an assert returns early.
  struct Unmount {
    QString p;
    ~Unmount() { ::umount2(QFile::encodeName(p).constData(), MNT_DETACH); }
  } unmount{mountPoint};
  const QString inMemory = ScreenTest::writeFile(mountPoint + "/secret.txt", "in memory");
  const QString onDisk = file("kept.txt", 10);

  // Only kept.txt is listed; the notice names the left-out path and its file system type, but not
  // the kept file.
  screen.viewDragAction({inMemory, onDisk});
  EXPECT_EQ(names(), QStringList{"kept.txt"});
  ASSERT_TRUE(screen.leftOutVC());
  const QString text = screen.leftOutVC()->itemsLabel()->text();
  EXPECT_TRUE(text.contains(inMemory)) << text.toStdString();
  EXPECT_TRUE(text.contains("tmpfs")) << text.toStdString();
  EXPECT_FALSE(text.contains("kept.txt"));
  screen.leftOutVC()->closeDialog();

  // A choice with nothing left out shows no notice.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  screen.viewDragAction({file("other.txt", 10)});
  EXPECT_FALSE(screen.leftOutVC());
}
