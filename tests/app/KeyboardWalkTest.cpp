// Every screen and panel of the real main window by keyboard alone: Tab from where the screen puts
// the focus comes back round, reaches each named control of it, lands only on what is in view in
// that screen (or the sidebar and title row around it) or inside the open panel, Shift+Tab walks the
// same way back, and Enter on the main button presses it.
#include "AppStyle.h"
#include "BaseWindow.h"
#include "CustemTypeButtonView.h"
#include "CustomTableView.h"
#include "DialogViewController.h"
#include "DiskCopyViewController.h"
#include "DoDataBase.h"
#include "ExportViewController.h"
#include "Fakes.h"
#include "FileChooserDialog.h"
#include "FileEraserSuccessViewController.h"
#include "FileEraserViewController.h"
#include "FocusChain.h"
#include "HistoryViewController.h"
#include "ImageStateButton.h"
#include "InternetViewController.h"
#include "JXCustomOutlineView.h"
#include "MakeSureFileEraserViewControoler.h"
#include "MLCircularIndicator.h"
#include "MakeSureFormatViewController.h"
#include "FormatEndViewController.h"
#include "NotificationCenter.h"
#include "PublicUtilities.h"
#include "RadioImageButton.h"
#include "OwnVolume.h"
#include "RepairDiskViewController.h"
#include "RightBgView.h"
#include "SelectDiskViewController.h"
#include "SelectValueView.h"
#include "SetEraserLevelVC.h"
#include "TCImageButton.h"
#include "TextImageButton.h"
#include "UserDefaults.h"
#include "VolumeScanner.h"
#include "VZPopoverController.h"
#include "VZPopoverWindow.h"
#include "WipeDiskViewController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

namespace {

const char* const kTools[9] = {"Erase Files", "Erase Hard Drive", "Erase Free Space", "Disk Format", "Disk Tool",
                               "Disk Copy",   "Uninstaller",      "Browser Cleaner",  "Duplicate Finder"};

// What the user would call the control: its title, else what it tells assistive tools, else its tip.
QString nameOf(const QWidget* w) {
  if (!w->accessibleName().isEmpty()) return w->accessibleName();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
    return b->text().section(QLatin1Char('\n'), 0, 0);
  if (!w->toolTip().isEmpty()) return w->toolTip();
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->placeholderText().isEmpty() ? "field" : e->placeholderText();
  if (qobject_cast<const QAbstractItemView*>(w)) return QStringLiteral("list");
  return QString::fromLatin1(w->metaObject()->className());
}

QWidget* focused() { return QApplication::focusWidget(); }

// Presses Tab (or Shift+Tab) until the focus is back where it started; at most limit times.
QList<QWidget*> walk(bool forward, int limit = 150) {
  QWidget* start = focused();
  QList<QWidget*> seen;
  for (int i = 0; i < limit && focused(); ++i) {
    QTest::keyClick(focused(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    seen << focused();
    if (focused() == start) break;
  }
  return seen;
}

QString names(const QList<QWidget*>& list) {
  QStringList out;
  for (QWidget* w : list) out << (w ? nameOf(w) : QStringLiteral("(none)"));
  return out.join(QStringLiteral(" | "));
}

// Copies of the shipped resources (settings, history, our tools): the level panel writes settings.
struct Resources {
  QTemporaryDir dir;
  Resources() {
    const QDir from(QStringLiteral(ORVELLE_RESOURCES_DIR));
    for (const QString& name : from.entryList(QDir::Files)) QFile::copy(from.filePath(name), dir.filePath(name));
    QFile(dir.filePath("TamblewickBase.plist")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    ResourcePaths::setResourcesDirForTesting(dir.path());
    QFile::copy(QStringLiteral(ORVELLE_BUILD_DIR "/defaults/DataBase.db"), dir.filePath("keyboard-history.db"));
    QFile(dir.filePath("keyboard-history.db")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DoDataBase::returnDoDataBase()->setPathForTesting(dir.filePath("keyboard-history.db"));
  }
  ~Resources() {
    DoDataBase::returnDoDataBase()->setPathForTesting({});
    ResourcePaths::setResourcesDirForTesting({});
  }
};


struct Recorder : MLIndicatorViewDelegate {
  int presses = 0;
  void buttonAction(bool) override { ++presses; }
};

class KeyboardWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<MainWindowController>(defaultScreenFactory(Sweep::Skip));
    win->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win->window()));
    win->makeOtherScreens();
    listOwnVolume(static_cast<RepairDiskViewController*>(win->screens().repairDisk));
  }
  void TearDown() override {
    win.reset();
    QCoreApplication::processEvents();
  }

  void settle() {
    ASSERT_TRUE(waitFor([&] { return !win->isSliding(); }));
    auto* wipe = static_cast<WipeDiskViewController*>(win->screens().wipeDisk);
    auto* repair = static_cast<RepairDiskViewController*>(win->screens().repairDisk);
    ASSERT_TRUE(waitFor([&] { return !wipe->isScanning() && !repair->isScanV(); }, 60000));
    QCoreApplication::processEvents();
  }

  // Where focus may go on a screen: the screen, the sidebar and the window's menu button.
  bool onScreen(QWidget* w, QWidget* container) const {
    return container->isAncestorOf(w) || w == win->menuButton() ||
           win->allTypeButArr().contains(qobject_cast<CustemTypeButtonView*>(w));
  }

  // Walks round from the focus both ways, checks every stop, and returns the forward walk.
  QList<QWidget*> walkRound(const std::function<bool(QWidget*)>& allowed) {
    // A panel takes the keyboard itself when it opens; the first Tab goes to its first control.
    if (focused() && !FocusChain::isStop(focused())) QTest::keyClick(focused(), Qt::Key_Tab);
    QWidget* start = focused();
    EXPECT_TRUE(start != nullptr);
    const QList<QWidget*> forward = walk(true);
    SCOPED_TRACE("walk: " + names(forward).toStdString());
    EXPECT_EQ(forward.value(forward.size() - 1), start) << "Tab did not come round";
    for (QWidget* w : forward) {
      EXPECT_TRUE(w && allowed(w)) << (w ? nameOf(w).toStdString() : "(none)") << " is outside";
      EXPECT_TRUE(w && FocusChain::isInView(w)) << (w ? nameOf(w).toStdString() : "(none)") << " is out of view";
    }
    const QList<QWidget*> backward = walk(false);
    QList<QWidget*> expectedBack(forward.rbegin() + 1, forward.rend());
    expectedBack << start;
    EXPECT_EQ(names(backward).toStdString(), names(expectedBack).toStdString()) << "Shift+Tab does not walk the same way back";
    return forward;
  }

  // The main button presses its action no more: Enter is seen through its clicked signal.
  static void neuter(QWidget* main) {
    if (auto* b = qobject_cast<QAbstractButton*>(main)) {
      QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
      b->setEnabled(true);
      if (auto* image = qobject_cast<ImageStateButton*>(b)) image->setButtonEnabled(true);
    }
    if (auto* circle = qobject_cast<MLCircularIndicator*>(main)) circle->setButtonEnabled(true);
  }

  Resources resources;
  std::unique_ptr<MainWindowController> win;
};

}  // namespace

struct ScreenCase {
  const char* name;
  int tag;
  std::vector<const char*> controls;  // besides the nine tools and the menu button
  const char* main;
  std::vector<std::pair<const char*, const char*>> readInOrder = {};  // Tab reaches the first before the second
};

// The control shows the keyboard: drawn with the focus it looks different from drawn without.
void expectRing(QWidget* w) {
  w->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(w->hasFocus()) << nameOf(w).toStdString();
  const QImage with = w->grab().toImage();
  w->clearFocus();
  const QImage without = w->grab().toImage();
  EXPECT_NE(with, without) << nameOf(w).toStdString() << " draws no ring";
}

TEST_F(KeyboardWalk, EveryScreenIsWalkedRoundAndItsMainButtonAnswersEnter) {
  // A browser found open would be asked about in a dialog; the walk goes on under it.
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  QTemporaryDir files;
  QFile f(files.filePath("notes.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();

  const ScreenCase cases[] = {
      {"Erase Files, empty", 0, {"Add", "Erasure Level", "Erasure History", "Help"}, "Add"},
      {"Erase Files, files listed",
       0,
       {"list", "Tick all", "Empty the list", "Add more", "Erase Now", "Sort by", "Erasure Level", "Erasure History", "Help"},
       "Erase Now",
       {{"Tick all", "list"}, {"Empty the list", "Erase Now"}, {"Add more", "Erase Now"}}},
      {"Erase Hard Drive", 1, {"list", "Erase Now", "Erasure Level", "Erasure History", "Help"}, "Erase Now"},
      {"Erase Free Space", 2, {"list", "Erase Now", "Erasure Level", "Erasure History", "Help"}, "Erase Now"},
      {"Disk Format", 3, {"list", "Format", "Help"}, "Format"},
      {"Disk Tool", 4, {"list", "Rename", "Eject", "Help"}, "Rename"},
      {"Disk Copy", 5, {"Choose the source", "Choose the destination", "What to copy", "Copy Now", "Help"}, "Copy Now"},
      {"Uninstaller",
       6,
       {"Applications", "Widgets", "Plug-ins", "Search", "list", "Select all", "Uninstall", "Refresh", "Sort by", "Help"},
       "Uninstall",
       {{"Select all", "Uninstall"}}},
      {"Browser Cleaner", 7, {"Scan", "Help"}, "Scan"},
      {"Browser Cleaner, scanned", 7, {"Back", "Clean", "Help"}, "Clean"},
      {"Duplicate Finder", 8, {"Add", "Scan", "Help"}, "Scan"},
  };
  // From the last screen, so that each case slides its screen in; the keyboard is in use.
  win->mouseClickAction(8);
  settle();
  win->allTypeButArr()[8]->setFocus(Qt::TabFocusReason);
  // Browsers that other tests run meanwhile are no concern of this walk: Browser Cleaner's scan
  // sees none running, so no dialog asks to close them.
  InternetViewController::Services services;
  services.environment = [] { return InternetCleaner::currentEnvironment(); };
  services.runningApplications = [] { return QList<RunningApplicationPtr>(); };
  static_cast<InternetViewController*>(win->screens().internet)->setServicesForTesting(services);
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool listed = std::string(c.name).find("listed") != std::string::npos;
    const bool scanned = std::string(c.name).find("scanned") != std::string::npos;
    const bool slides = !listed && !scanned && MainWindowController::displayIndexForTag(c.tag) !=
                                       MainWindowController::displayIndexForTag(win->indexSelectView());
    QWidget* container = win->allBaseViewArr()[MainWindowController::displayIndexForTag(c.tag)];
    if (listed) {
      auto* eraser = static_cast<FileEraserViewController*>(win->screens().fileEraser);
      eraser->viewDragAction({f.fileName()});
      ASSERT_TRUE(waitFor([&] { return FocusChain::isInView(eraser->eraserFileButton()) && !eraser->mainView()->isVisible(); }));
    } else if (scanned) {
      auto* cleaner = static_cast<InternetViewController*>(win->screens().internet);
      cleaner->checkOpenBrower();
      ASSERT_TRUE(waitFor([&] { return FocusChain::isInView(cleaner->cleanButton()); }, 60000));
    } else {
      win->mouseClickAction(c.tag);
      settle();
    }
    ASSERT_TRUE(waitFor([&] {
      QWidget* fw = focused();
      return fw && FocusChain::isStop(fw);
    })) << "no control has the focus";
    // The screen that slid in takes the keyboard on a control of its own.
    if (slides) {
      EXPECT_TRUE(container->isAncestorOf(focused())) << nameOf(focused()).toStdString();
    }

    QWidget* main = nullptr;
    for (QWidget* w : container->findChildren<QWidget*>())
      if (FocusChain::isInView(w) && nameOf(w) == QLatin1String(c.main)) main = w;
    ASSERT_TRUE(main) << "no " << c.main;
    neuter(main);
    Recorder recorder;
    if (auto* circle = qobject_cast<MLCircularIndicator*>(main)) circle->setDelegate(&recorder);
    int clicks = 0;
    if (auto* b = qobject_cast<QAbstractButton*>(main)) QObject::connect(b, &QAbstractButton::clicked, b, [&] { ++clicks; });

    QWidget* start = focused();
    const QList<QWidget*> stops = walkRound([&](QWidget* w) { return onScreen(w, container); });
    std::set<QString> reached;
    for (QWidget* w : stops) reached.insert(nameOf(w));
    for (const char* tool : kTools) EXPECT_TRUE(reached.count(QString::fromLatin1(tool))) << tool;
    EXPECT_TRUE(reached.count(QStringLiteral("Menu")));
    for (const char* name : c.controls) EXPECT_TRUE(reached.count(QString::fromLatin1(name))) << name << " not reached";
    // In reading order: the walk read from the first tool on, each pair of a row or of a header
    // and its list in the order the eye takes them.
    QStringList read;
    const qsizetype from = stops.indexOf(win->allTypeButArr()[0]);
    for (qsizetype i = 0; i < stops.size(); ++i) read << nameOf(stops[(from + i) % stops.size()]);
    for (const auto& [first, then] : c.readInOrder) {
      EXPECT_LT(read.indexOf(QString::fromLatin1(first)), read.indexOf(QString::fromLatin1(then)))
          << first << " is not read before " << then << ": " << read.join(" | ").toStdString();
    }
    // Every stop shows that it has the keyboard.
    for (QWidget* w : stops) expectRing(w);
    start->setFocus(Qt::TabFocusReason);

    for (int i = 0; i < 150 && focused() != main; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), main);
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_EQ(clicks + recorder.presses, 1) << "Enter did not press " << c.main;
  }
}

// The two panels over Erase Files hold the keyboard while open: Tab cycles their own controls,
// Enter takes their main action (also on a focused level), Escape puts them away, and the focus
// goes back to the button that opened them.
TEST_F(KeyboardWalk, PanelsHoldTheKeyboard) {
  auto* eraser = static_cast<FileEraserViewController*>(win->screens().fileEraser);
  eraser->setSlideDurationForTesting(0);
  UserDefaults::setEraserTimes(1);

  // The level panel, opened with Enter on its button.
  eraser->setButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Return);
  SetEraserLevelVC* level = eraser->setEraserLevelVC();
  ASSERT_TRUE(level && level->isVisible());
  ASSERT_TRUE(level->hasFocus() || level->isAncestorOf(focused()));
  {
    SCOPED_TRACE("level panel");
    const QList<QWidget*> stops = walkRound([&](QWidget* w) { return level->isAncestorOf(w); });
    std::set<QString> reached;
    for (QWidget* w : stops) reached.insert(nameOf(w));
    for (int n : {1, 2, 3, 7, 35}) EXPECT_TRUE(reached.count(PublicUtilities::eraserLevelName(n))) << n;
    EXPECT_TRUE(reached.count("Cancel"));
    EXPECT_TRUE(reached.count("Save"));
  }
  // Space picks a level; Enter on it saves it and closes the panel.
  for (int i = 0; i < 20 && focused() != level->levelButton("7"); ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused(), level->levelButton("7"));
  QTest::keyClick(focused(), Qt::Key_Space);
  EXPECT_EQ(level->eraserLevel(), "7");
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(UserDefaults::eraserTimes(), 7);
  ASSERT_TRUE(waitFor([&] { return !eraser->setEraserLevelView()->isVisible(); }));
  EXPECT_EQ(focused(), eraser->setButton());

  // Escape cancels: the level stays.
  QTest::keyClick(focused(), Qt::Key_Return);
  level = eraser->setEraserLevelVC();
  ASSERT_TRUE(level && level->isVisible());
  QTest::keyClick(focused(), Qt::Key_Tab);
  QTest::keyClick(focused(), Qt::Key_Space);
  QTest::keyClick(focused(), Qt::Key_Escape);
  EXPECT_EQ(UserDefaults::eraserTimes(), 7);
  ASSERT_TRUE(waitFor([&] { return !eraser->setEraserLevelView()->isVisible(); }));
  EXPECT_EQ(focused(), eraser->setButton());

  // The history panel, with two runs.
  ASSERT_TRUE(DoDataBase::returnDoDataBase()->writePlistForHistoryWithArr({{"/home/a/report.pdf", "Erased"}}));
  DoDataBase::returnDoDataBase()->setClockForTesting([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
  ASSERT_TRUE(DoDataBase::returnDoDataBase()->writePlistForHistoryWithArr({{"/home/a/older.pdf", "Erased"}}));
  DoDataBase::returnDoDataBase()->setClockForTesting({});
  ASSERT_EQ(DoDataBase::returnDoDataBase()->getAllData().size(), 2);
  eraser->historyButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Return);
  HistoryViewController* history = eraser->historyVC();
  ASSERT_TRUE(history && history->isVisible());
  QTemporaryDir out;
  history->setSavePathChooser([&](QWidget*, const QString&, const QString&) { return out.filePath("run.html"); });
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  {
    SCOPED_TRACE("history panel");
    const QList<QWidget*> stops = walkRound([&](QWidget* w) { return history->isAncestorOf(w); });
    std::set<QString> reached;
    for (QWidget* w : stops) reached.insert(nameOf(w));
    for (const char* name : {"list", "Empty All", "Close"}) EXPECT_TRUE(reached.count(name)) << name;
  }
  // The runs are reachable: the list takes the focus with a current run, the arrows move it, Enter
  // exports that run and Delete deletes it.
  JXCustomOutlineView* runs = history->historyOutlineView();
  for (int i = 0; i < 10 && focused() != runs; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused(), runs);
  ASSERT_TRUE(runs->currentIndex().isValid());
  const QString older = history->historyAllArr().value(1);
  const auto onOlderRun = [&] {
    const QModelIndex i = runs->currentIndex();
    return !i.parent().isValid() && i.data(HistoryDeleteTextFieldCell::kKeyRole).toString() == older;
  };
  for (int i = 0; i < 10 && !onOlderRun(); ++i) QTest::keyClick(runs, Qt::Key_Down);
  ASSERT_TRUE(onOlderRun());
  EXPECT_EQ(history->keyClickStr(), older);
  QTest::keyClick(runs, Qt::Key_Return);
  EXPECT_TRUE(QFile::exists(out.filePath("run.html")));
  if (ExportViewController* notice = history->exportViewController()) notice->closeDialog();
  win->window()->activateWindow();
  QApplication::setActiveWindow(win->window());
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == win->window(); }));
  runs->setFocus(Qt::TabFocusReason);
  QTest::keyClick(runs, Qt::Key_Delete);
  EXPECT_EQ(DoDataBase::returnDoDataBase()->getAllData().size(), 1);
  EXPECT_FALSE(DoDataBase::returnDoDataBase()->getAllData().contains(older));
  EXPECT_TRUE(history->isAncestorOf(focused()) || history->hasFocus());

  // Escape closes it; the keyboard goes back to the history button.
  QTest::keyClick(focused(), Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return !eraser->historyView()->isVisible(); }));
  EXPECT_EQ(focused(), eraser->historyButton());
}

// The file chooser's list is one stop: Tab gives it a current row, ringed while it has the focus,
// and the arrows move that row.
TEST(KeyboardChooser, TheListTakesTheFocusWithARingedCurrentRow) {
  QTemporaryDir folder;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    QFile f(folder.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  FileChooserDialog chooser;
  ASSERT_TRUE(chooser.setDirectory(folder.path()));
  chooser.show();
  chooser.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
  QTreeView* list = chooser.fileView();
  ASSERT_TRUE(waitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }));
  for (int i = 0; i < 20 && focused() != list; ++i) QTest::keyClick(focused() ? focused() : &chooser, Qt::Key_Tab);
  ASSERT_EQ(focused(), list);
  ASSERT_TRUE(list->currentIndex().isValid());
  const int first = list->currentIndex().row();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), first + 1);
  // The ring: pixels of its colour on the current row.
  const QImage shot = list->viewport()->grab().toImage();
  const QRect row = list->visualRect(list->currentIndex()).intersected(shot.rect());
  const QColor want = AppStyle::focusRing();
  int ring = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, y) == want) ++ring;
  EXPECT_GT(ring, row.width());
  // Tab leaves it.
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_NE(focused(), list);
}

// Add with nothing picked: the chooser adds the row the keyboard is on; with no such row it stays
// open and says how to pick.
TEST(KeyboardChooser, AddWithNothingPickedTakesTheCurrentRowOrSaysHow) {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  QTemporaryDir folder;
  for (const char* name : {"a.txt", "b.txt"}) {
    QFile f(folder.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct Chosen : FileChooserDialogDelegate {
    QList<QStringList> calls;
    void fileChooserDidChoose(const QStringList& paths) override { calls << paths; }
  };
  for (const bool onARow : {false, true}) {
    SCOPED_TRACE(onARow ? "the keyboard on a row" : "no row");
    Chosen chosen;
    auto* chooser = new FileChooserDialog(nullptr, FileChooserDialog::Mode::FilesAndFolders);
    chooser->setDelegate(&chosen);
    ASSERT_TRUE(chooser->setDirectory(folder.path()));
    QPointer<StatusAttachedWindow> host = presentDialog(chooser, nullptr);
    ASSERT_TRUE(host && QTest::qWaitForWindowExposed(host));
    QTreeView* list = chooser->fileView();
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }));
    if (onARow) list->selectionModel()->setCurrentIndex(list->model()->index(1, 0, list->rootIndex()), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    chooser->addButton()->click();
    if (onARow) {
      EXPECT_EQ(chosen.calls, (QList<QStringList>{{folder.filePath("b.txt")}}));
      EXPECT_TRUE(!host || !host->isVisible());
    } else {
      EXPECT_TRUE(chosen.calls.isEmpty());
      ASSERT_TRUE(host && host->isVisible()) << "Add closed the chooser with nothing added";
      EXPECT_TRUE(chooser->noteLabel()->isVisibleTo(chooser));
      EXPECT_FALSE(chooser->noteLabel()->text().isEmpty());
    }
    if (host) host->close();
    QCoreApplication::processEvents();
  }
}

// The same two panels over Erase Hard Drive, where they slide in over the volume list.
TEST_F(KeyboardWalk, PanelsOverTheDiskScreenHoldTheKeyboardToo) {
  win->mouseClickAction(1);
  settle();
  auto* wipe = static_cast<WipeDiskViewController*>(win->screens().wipeDisk);
  const auto titled = [&](const char* tip) -> QWidget* {
    for (QWidget* w : wipe->findChildren<QWidget*>())
      if (w->toolTip() == QLatin1String(tip) && FocusChain::isInView(w)) return w;
    return nullptr;
  };
  for (const char* opener : {"Erasure Level", "Erasure History"}) {
    SCOPED_TRACE(opener);
    QWidget* button = titled(opener);
    ASSERT_TRUE(button);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    QWidget* panel = std::string(opener) == "Erasure Level" ? static_cast<QWidget*>(wipe->setEraserLevelVC())
                                                            : static_cast<QWidget*>(wipe->historyVC());
    QWidget* container = std::string(opener) == "Erasure Level" ? wipe->setEraserLevelView() : wipe->historyView();
    ASSERT_TRUE(panel && panel->isVisible());
    ASSERT_TRUE(waitFor([&] { return container->pos() == QPoint(0, 0); }));
    const QList<QWidget*> stops = walkRound([&](QWidget* w) { return panel->isAncestorOf(w); });
    // Five levels, Cancel and Save; or, with no history yet, OK alone.
    EXPECT_EQ(stops.size(), std::string(opener) == "Erasure Level" ? 7 : 1) << names(stops).toStdString();
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !container->isVisible(); }));
    EXPECT_EQ(focused(), button);
  }
}

// Disk Copy's drive picker, opened from its slot by keyboard: it holds the keyboard (Tab stays on
// its column of drives), the arrows move the ringed current drive, Enter picks it and Escape picks
// nothing; either way the picker closes and the keyboard is back on the slot that opened it.
TEST_F(KeyboardWalk, TheDrivePickerIsWorkedByKeyboard) {
  QList<VolumeObj> drives;
  for (const char* name : {"First", "Second", "Third"}) {
    VolumeObj v;
    v.volumeName = QString::fromLatin1(name);
    v.volumePath = v.volumeMountPoint = QStringLiteral("/keyboard-walk/") + name;
    v.volumeTotalSizeNum = 1000;
    v.volumeFreeSizeNum = 250;
    drives << v;
  }
  SelectDiskViewController::setVolumeListerForTesting([drives] { return drives; });
  win->mouseClickAction(5);
  settle();
  auto* copy = static_cast<DiskCopyViewController*>(win->screens().diskCopy);
  QWidget* slot = copy->selectToVC()->selectDiskBut();
  for (int i = 0; i < 150 && focused() != slot; ++i) QTest::keyClick(focused() ? focused() : win->window(), Qt::Key_Tab);
  ASSERT_EQ(focused(), slot);
  const auto open = [&]() -> SelectDiskViewController* {
    QTest::keyClick(slot, Qt::Key_Return);
    VZPopoverController* popover = copy->popoverController();
    // A tool window counts as active with its parent; the keyboard has moved when it is the active one.
    if (!popover || !popover->popoverIsVisible() ||
        !waitFor([&] { return QApplication::activeWindow() == popover->popoverWindow(); }))
      return nullptr;
    return copy->selectDiskVC();
  };
  const auto ringPixels = [](QWidget* w) {
    const QImage shot = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == AppStyle::focusRing() ? 1 : 0;
    return n;
  };

  SelectDiskViewController* picker = open();
  ASSERT_TRUE(picker);
  ASSERT_EQ(picker->tiles().size(), 3);
  // The picker takes the keyboard itself; Tab goes to the current drive and stays there.
  EXPECT_EQ(focused(), copy->popoverController()->popoverWindow());
  const QList<QWidget*> stops = walkRound([&](QWidget* w) { return picker->isAncestorOf(w); });
  EXPECT_EQ(names(stops).toStdString(), "DiskListView");
  EXPECT_EQ(focused(), picker->tiles()[0]->aView());
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(focused(), key);
  EXPECT_EQ(picker->currentRow(), 1);
  ASSERT_EQ(focused(), picker->tiles()[1]->aView());
  EXPECT_GT(ringPixels(picker->tiles()[1]), 368) << "the current drive is not ringed";
  EXPECT_EQ(ringPixels(picker->tiles()[0]), 0);
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_FALSE(copy->popoverController()->popoverIsVisible());
  ASSERT_TRUE(copy->toVolume());
  EXPECT_EQ(copy->toVolume()->volumePath, drives[1].volumePath);
  EXPECT_EQ(copy->selectToVC()->nameLabel()->text(), "Second");
  ASSERT_TRUE(waitFor([&] { return focused() == slot; }));

  // Escape closes it with nothing picked.
  picker = open();
  ASSERT_TRUE(picker);
  QTest::keyClick(focused(), Qt::Key_Down);
  QTest::keyClick(focused(), Qt::Key_End);
  EXPECT_EQ(focused(), picker->tiles()[2]->aView());
  QTest::keyClick(focused(), Qt::Key_Escape);
  EXPECT_FALSE(copy->popoverController()->popoverIsVisible());
  EXPECT_EQ(copy->toVolume()->volumePath, drives[1].volumePath);
  ASSERT_TRUE(waitFor([&] { return focused() == slot; }));
  SelectDiskViewController::setVolumeListerForTesting({});
}

// The drive picker lies inside the window whichever slot opens it and however many drives it
// lists, its arrow still pointing at the middle of the slot.
TEST_F(KeyboardWalk, TheDrivePickerStaysInsideTheWindow) {
  win->mouseClickAction(5);
  settle();
  auto* copy = static_cast<DiskCopyViewController*>(win->screens().diskCopy);
  const QRect window(win->window()->mapToGlobal(QPoint(0, 0)), win->window()->size());
  for (int count : {1, 3, 6}) {
    QList<VolumeObj> drives;
    for (int i = 0; i < count; ++i) {
      VolumeObj v;
      v.volumeName = QStringLiteral("Drive %1").arg(i);
      v.volumePath = v.volumeMountPoint = QStringLiteral("/keyboard-walk/%1").arg(i);
      v.volumeTotalSizeNum = 1000;
      v.volumeFreeSizeNum = 250;
      drives << v;
    }
    SelectDiskViewController::setVolumeListerForTesting([drives] { return drives; });
    for (SelectValueView* slotView : {copy->selectFromVC(), copy->selectToVC()}) {
      SCOPED_TRACE(QStringLiteral("%1 drives, %2").arg(count).arg(slotView == copy->selectFromVC() ? "source" : "destination").toStdString());
      QWidget* slot = slotView->selectDiskBut();
      slot->setFocus(Qt::TabFocusReason);
      QTest::keyClick(slot, Qt::Key_Return);
      VZPopoverController* popover = copy->popoverController();
      ASSERT_TRUE(popover && popover->popoverIsVisible());
      ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == popover->popoverWindow(); }));
      const QRect panel = popover->popoverWindow()->geometry();
      EXPECT_TRUE(window.contains(panel)) << "panel " << panel.x() << "," << panel.y() << " " << panel.width() << "x"
                                          << panel.height() << " in window " << window.x() << "," << window.y() << " "
                                          << window.width() << "x" << window.height();
      const int tip = panel.center().y() + int(popover->popoverWindow()->frameView()->arrowShift());
      const int middle = slot->mapToGlobal(slot->rect().center()).y();
      EXPECT_LE(std::abs(tip - middle), 1) << "the arrow points at " << tip << ", the slot's middle is " << middle;
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover->popoverWindow(), Qt::Key_Escape);
      ASSERT_TRUE(waitFor([&] { return !popover->popoverIsVisible() && focused() == slot; }));
    }
  }
  SelectDiskViewController::setVolumeListerForTesting({});
}

namespace {
template <typename T>
T* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (T* d = w->findChild<T*>()) return d;
  return nullptr;
}

void sendReturn(QWidget* to, QEvent::Type type, bool repeat) {
  QKeyEvent e(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
  QCoreApplication::sendEvent(to, &e);
  QCoreApplication::processEvents();
}
}  // namespace

// Enter held on Erase Now opens the confirmation and nothing more: its repeats do not confirm, the
// file stays. Escape then closes it, and the keyboard is back on Erase Now.
TEST_F(KeyboardWalk, HoldingEnterOnEraseNowLeavesTheConfirmationOpen) {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  QTemporaryDir files;
  const QString path = files.filePath("keep.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("keep");
  f.close();
  auto* eraser = static_cast<FileEraserViewController*>(win->screens().fileEraser);
  eraser->viewDragAction({path});
  ASSERT_TRUE(waitFor([&] { return FocusChain::isInView(eraser->eraserFileButton()); }));
  QWidget* eraseNow = eraser->eraserFileButton();
  eraseNow->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(focused(), eraseNow);

  sendReturn(eraseNow, QEvent::KeyPress, false);
  MakeSureFileEraserViewControoler* confirm = nullptr;
  ASSERT_TRUE(waitFor([&] { return (confirm = openDialog<MakeSureFileEraserViewControoler>()) != nullptr; }));
  QPointer<QWidget> host = confirm->window();
  for (int i = 0; i < 10; ++i) {
    QWidget* at = QApplication::focusWidget();
    sendReturn(at && host && host->isAncestorOf(at) ? at : host.data(), QEvent::KeyPress, true);
    if (!host) break;
  }
  ASSERT_TRUE(host && host->isVisible()) << "a held Enter confirmed the erase";
  EXPECT_TRUE(QFile::exists(path));
  sendReturn(host, QEvent::KeyRelease, false);
  QTest::keyClick(focused() && host->isAncestorOf(focused()) ? focused() : host.data(), Qt::Key_Escape);
  ASSERT_TRUE(waitFor([&] { return !host || !host->isVisible(); }));
  EXPECT_TRUE(QFile::exists(path));
  QApplication::setActiveWindow(win->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(win->window()));
  EXPECT_TRUE(waitFor([&] { return focused() == eraseNow; })) << (focused() ? nameOf(focused()).toStdString() : "(none)");

  // Let go and press again: the erase runs, and after its end dialog the keyboard is back on the
  // screen (Erase Now has gone with the list: on its first control), not on the sidebar.
  QTest::keyClick(eraseNow, Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return (confirm = openDialog<MakeSureFileEraserViewControoler>()) != nullptr; }));
  QTest::keyClick(confirm, Qt::Key_Return);
  FileEraserSuccessViewController* done = nullptr;
  ASSERT_TRUE(waitFor([&] { return (done = openDialog<FileEraserSuccessViewController>()) != nullptr; }));
  EXPECT_FALSE(QFile::exists(path));
  QTest::keyClick(done, Qt::Key_Return);
  QApplication::setActiveWindow(win->window());
  QWidget* screen = win->allBaseViewArr()[MainWindowController::displayIndexForTag(0)];
  EXPECT_TRUE(waitFor([&] { return focused() && screen->isAncestorOf(focused()); }))
      << (focused() ? nameOf(focused()).toStdString() : "(none)");
}

// Erase Files' sort menu by keyboard: Enter on the sort button opens it holding the keyboard, the
// arrows move, Enter picks and the keyboard is back on the sort button.
TEST_F(KeyboardWalk, TheEraseFilesSortMenuIsWorkedByKeys) {
  QTemporaryDir files;
  QStringList paths;
  for (const char* name : {"b-small.txt", "a-large.txt"}) {
    QFile f(files.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(name[0] == 'a' ? 5000 : 10, 'x'));
    paths << f.fileName();
  }
  auto* eraser = static_cast<FileEraserViewController*>(win->screens().fileEraser);
  eraser->viewDragAction(paths);
  ASSERT_TRUE(waitFor([&] { return FocusChain::isInView(eraser->sortButton()); }));
  QWidget* button = eraser->sortButton();
  button->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button, Qt::Key_Return);
  FileEraserSortVC* menu = eraser->fileEraserSortVC();
  ASSERT_TRUE(menu && eraser->sortAttachedWindow());
  EXPECT_EQ(focused(), menu);
  ASSERT_EQ(menu->currentRow(), menu->row(eraser->sortType()));
  const int keyBefore = eraser->sortType();
  QTest::keyClick(menu, keyBefore == 0 ? Qt::Key_Down : Qt::Key_Up);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(eraser->sortType() == 0, keyBefore != 0);
  EXPECT_FALSE(eraser->sortAttachedWindow());
  EXPECT_EQ(focused(), button);
  // And the direction, with Space on the last row.
  QTest::keyClick(button, Qt::Key_Return);
  menu = eraser->fileEraserSortVC();
  ASSERT_TRUE(menu);
  const int directionBefore = eraser->sortAD();
  QTest::keyClick(menu, Qt::Key_End);
  if (directionBefore == 1) QTest::keyClick(menu, Qt::Key_Up);
  QTest::keyClick(menu, Qt::Key_Space);
  EXPECT_EQ(eraser->sortAD(), 1 - directionBefore);
  EXPECT_EQ(focused(), button);
}

// A job run inside a screen puts away the control that started it (disabled or hidden while it
// runs, so that Qt moves the focus on to the sidebar). When it ends, the keyboard is back on that
// control, or on its screen when the control has gone with the job, never left on the sidebar or
// the menu button.
TEST_F(KeyboardWalk, TheKeyboardIsBackOnTheScreenAfterItsJob) {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  auto* eraser = static_cast<FileEraserViewController*>(win->screens().fileEraser);
  eraser->setSlideDurationForTesting(0);
  auto* cleaner = static_cast<InternetViewController*>(win->screens().internet);
  InternetViewController::Services services;
  services.environment = [] { return InternetCleaner::currentEnvironment(); };
  services.runningApplications = [] { return QList<RunningApplicationPtr>(); };
  cleaner->setServicesForTesting(services);

  struct Job {
    const char* name;
    int tag;
    std::function<void()> run;   // started by keys from the screen's control
    std::function<bool()> over;  // the job has ended
    std::function<QWidget*()> back;  // where the keyboard goes back; null: anywhere in the screen
    std::function<void()> after = {};  // the end dialog put away by keys
  };
  auto* repair = static_cast<RepairDiskViewController*>(win->screens().repairDisk);
  // Puts the open end dialog away by keys; the window is then the active one again.
  const auto closeByKeys = [&](QWidget* dialog) {
    QPointer<QWidget> host = dialog->window();
    QTest::keyClick(QApplication::focusWidget() && host->isAncestorOf(QApplication::focusWidget())
                        ? QApplication::focusWidget()
                        : host.data(),
                    Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !host || !host->isVisible(); }));
    win->window()->activateWindow();
    QApplication::setActiveWindow(win->window());
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == win->window(); }));
  };
  // The walk's volume picked by keys and the button reached by Tab.
  const auto pickAndReach = [&](QWidget* button) {
    CustomTableView* list = repair->parTableView();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    for (int i = 0; i < 20 && focused() && focused() != button; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), button);
  };
  repair->setEndDelayForTesting(0);
  const Job jobs[] = {
      {"Save in the level panel", 0,
       [&] {
         eraser->setButton()->setFocus(Qt::TabFocusReason);
         QTest::keyClick(focused(), Qt::Key_Return);
         SetEraserLevelVC* level = eraser->setEraserLevelVC();
         ASSERT_TRUE(level && level->isVisible());
         for (int i = 0; i < 20 && focused() != level->saveButton(); ++i) QTest::keyClick(focused(), Qt::Key_Tab);
         ASSERT_EQ(focused(), level->saveButton());
         QTest::keyClick(focused(), Qt::Key_Return);
       },
       [&] { return !eraser->setEraserLevelView()->isVisible(); }, [&]() -> QWidget* { return eraser->setButton(); }},
      {"Browser Cleaner's scan", 7,
       [&] {
         cleaner->scanButton()->setFocus(Qt::TabFocusReason);
         ASSERT_EQ(focused(), cleaner->scanButton());
         QTest::keyClick(focused(), Qt::Key_Return);
       },
       [&] { return FocusChain::isInView(cleaner->cleanButton()); }, [&]() -> QWidget* { return cleaner->cleanButton(); }},
      // The walk's own volume has no device: the rename runs and ends in its failure dialog.
      {"Disk Tool's rename", 4,
       [&] {
         pickAndReach(repair->renameButton());
         if (::testing::Test::HasFatalFailure()) return;
         QTest::keyClick(focused(), Qt::Key_Return);
         ASSERT_EQ(focused(), repair->eidtNameTextFiled());
         QTest::keyClicks(focused(), "Renamed");
         QTest::keyClick(focused(), Qt::Key_Return);
       },
       // Rename has gone with the volume's selection: the list, to pick one again.
       [&] { return repair->resultVC() && !repair->isJobRunning(); }, [&]() -> QWidget* { return repair->parTableView(); },
       [&] { closeByKeys(repair->resultVC()); }},
  };
  const Job moreJobs[] = {
      // Formatted by keys through its confirmation; with no device it ends in a dialog that says so.
      {"Disk Format's format", 3,
       [&] {
         pickAndReach(repair->formatButton());
         if (::testing::Test::HasFatalFailure()) return;
         QTest::keyClick(repair->formatButton(), Qt::Key_Return);
         MakeSureFormatViewController* confirm = nullptr;
         ASSERT_TRUE(waitFor([&] { return (confirm = repair->makeSureFormatVC()) != nullptr && confirm->isVisible(); }));
         confirm->okButton()->setFocus(Qt::TabFocusReason);
         QTest::keyClick(confirm->okButton(), Qt::Key_Return);
       },
       [&] {
         const bool ended = (repair->formatEndVC() && repair->formatEndVC()->isVisible()) ||
                            (repair->resultVC() && repair->resultVC()->isVisible());
         return ended && !repair->isJobRunning();
       },
       // Format again once the screen shows it, the list until then: in the screen either way.
       [] { return nullptr; },
       [&] {
         if (repair->formatEndVC() && repair->formatEndVC()->isVisible())
           closeByKeys(repair->formatEndVC());
         else
           closeByKeys(repair->resultVC());
       }},
  };
  std::vector<const Job*> all;
  for (const Job& job : jobs) all.push_back(&job);
  for (const Job& job : moreJobs) all.push_back(&job);
  for (const Job* each : all) {
    const Job& job = *each;
    SCOPED_TRACE(job.name);
    win->mouseClickAction(job.tag);
    settle();
    win->window()->activateWindow();
    QApplication::setActiveWindow(win->window());
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == win->window(); }));
    QWidget* screen = win->allBaseViewArr()[MainWindowController::displayIndexForTag(job.tag)];
    job.run();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(waitFor(job.over, 60000));
    if (job.after) job.after();
    if (::testing::Test::HasFatalFailure()) return;
    // The window's own focus: what the keyboard reaches once the window is active.
    const auto at = [&] { return win->window()->focusWidget(); };
    QWidget* back = job.back();
    EXPECT_TRUE(waitFor([&] { return back ? at() == back : at() && screen->isAncestorOf(at()); }))
        << "the keyboard is on " << (at() ? nameOf(at()).toStdString() : "(none)");
    EXPECT_TRUE(at() && FocusChain::isStop(at()));
  }
}
