#include "BaseWindow.h"
#include "Color.h"
#include "CustemTypeButtonView.h"
#include "Fakes.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<MainWindowController>(fakes.factory());
    win->window()->show();
  }
  void click(int tag) { QTest::mouseClick(win->allTypeButArr()[tag], Qt::LeftButton, {}, QPoint(60, 14)); }
  void settle() { ASSERT_TRUE(waitFor([&] { return !win->isSliding(); })); }
  // The containers whose top-left is in view.
  QVector<int> shown() const {
    QVector<int> out;
    for (int i = 0; i < win->allBaseViewArr().size(); ++i)
      if (win->allBaseViewArr()[i]->pos() == QPoint(0, 0)) out.append(i);
    return out;
  }
  QVector<bool> selection() const {
    QVector<bool> out;
    for (auto* b : win->allTypeButArr()) out.append(b->isClick());
    return out;
  }
  FakeScreens fakes;
  std::unique_ptr<MainWindowController> win;
};

}  // namespace

TEST(MainWindowLayout, TagsMapToContainers) {
  const int expected[9] = {0, 1, 1, 2, 2, 3, 4, 5, 6};
  for (int tag = 0; tag < 9; ++tag) EXPECT_EQ(MainWindowController::displayIndexForTag(tag), expected[tag]) << tag;
}

TEST_F(MainWindow, SidebarHasNineToolsFirstSelected) {
  const char* titles[9] = {"Erase Files", "Erase Hard Drive", "Erase Free Space", "Disk Format", "Disk Tool",
                           "Disk Copy", "Uninstaller", "Browser Cleaner", "Duplicate Finder"};
  ASSERT_EQ(win->allTypeButArr().size(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(win->allTypeButArr()[i]->nameStr.toStdString(), titles[i]);
    EXPECT_EQ(win->allTypeButArr()[i]->butTag, i);
  }
  // 36 points apart within a group, 82 between groups (y grows downwards here).
  EXPECT_EQ(win->allTypeButArr()[1]->y() - win->allTypeButArr()[0]->y(), 36);
  EXPECT_EQ(win->allTypeButArr()[3]->y() - win->allTypeButArr()[2]->y(), 82);
  EXPECT_EQ(win->allTypeButArr()[6]->y() - win->allTypeButArr()[5]->y(), 82);
  EXPECT_EQ(selection(), (QVector<bool>{true, false, false, false, false, false, false, false, false}));
  EXPECT_EQ(shown(), QVector<int>{0});
}

TEST_F(MainWindow, ToolSwitchesRescanSetModesAndSlide) {
  click(0);  // the selected tool: nothing at all
  EXPECT_EQ(fakes.wipe->rescans, 0);
  EXPECT_FALSE(win->isSliding());

  click(2);  // shredder → Erase Free Space
  EXPECT_EQ(fakes.wipe->rescans, 1);
  EXPECT_EQ(fakes.wipe->modes, QVector<int>{2});
  EXPECT_TRUE(win->isSliding());
  settle();
  EXPECT_EQ(shown(), QVector<int>{1});
  EXPECT_EQ(win->allBaseViewArr()[0]->y(), 600);  // left downwards
  // Out of view, out of the keyboard's reach.
  EXPECT_FALSE(win->allBaseViewArr()[0]->isVisible());
  EXPECT_TRUE(win->allBaseViewArr()[1]->isVisible());

  click(1);  // → Erase Hard Drive: same screen, new mode, no rescan, no slide
  EXPECT_EQ(fakes.wipe->rescans, 1);
  EXPECT_EQ(fakes.wipe->modes, (QVector<int>{2, 1}));
  EXPECT_FALSE(win->isSliding());
  EXPECT_EQ(win->indexSelectView(), 1);

  click(3);  // → Disk Format
  EXPECT_EQ(fakes.repair->rescans, 1);
  settle();
  click(4);  // → Disk Tool: the repair screen rescans on every switch, without a slide
  EXPECT_EQ(fakes.repair->rescans, 2);
  EXPECT_EQ(fakes.repair->formats, (QVector<bool>{true, false}));
  EXPECT_FALSE(win->isSliding());
  EXPECT_EQ(shown(), QVector<int>{2});

  click(6);  // Uninstaller shows its own container (display index 4), not disk copy's
  settle();
  EXPECT_EQ(shown(), QVector<int>{4});
  click(1);  // back into the wipe screen from another tool: rescan
  EXPECT_EQ(fakes.wipe->rescans, 2);
  EXPECT_EQ(selection(), (QVector<bool>{false, true, false, false, false, false, false, false, false}));
}

TEST_F(MainWindow, ClickDuringSlideIsIgnored) {
  click(5);
  ASSERT_TRUE(win->isSliding());
  click(7);
  click(8);
  settle();
  EXPECT_EQ(win->indexSelectView(), 5);
  EXPECT_EQ(shown(), QVector<int>{3});
  EXPECT_TRUE(win->allTypeButArr()[5]->isClick());
  EXPECT_FALSE(win->allTypeButArr()[7]->isClick());
}

TEST_F(MainWindow, LockedSidebarIgnoresMouseAndKeys) {
  win->canChangeType(false);
  const QVector<bool> before = selection();
  click(3);
  win->allTypeButArr()[4]->setFocus();
  QTest::keyClick(win->allTypeButArr()[4], Qt::Key_Space);
  QTest::keyClick(win->allTypeButArr()[4], Qt::Key_Return);
  EXPECT_EQ(win->indexSelectView(), 0);
  EXPECT_EQ(selection(), before);
  EXPECT_EQ(fakes.repair->rescans, 0);
  EXPECT_FALSE(win->isSliding());

  win->canChangeType(true);
  QTest::keyClick(win->allTypeButArr()[4], Qt::Key_Space);
  EXPECT_EQ(win->indexSelectView(), 4);
}

TEST_F(MainWindow, CloseRemovesTheFillFolderFirst) {
  QSignalSpy closing(win->window(), &BaseWindow::windowWillClose);
  win->tabBarView()->clickCloseButton();
  EXPECT_EQ(fakes.wipe->removals, 1);
  EXPECT_EQ(closing.count(), 1);
  EXPECT_FALSE(win->window()->isVisible());
}

// A factory that leaves the screens out of view for later gets them made once: after the window's
// first frame, or at the first click on a tool should that come first; shown either way in their
// containers, which stay hidden until they slide in.
TEST(MainWindowStart, OtherScreensComeAfterTheFirstFrameOrWhenFirstNeeded) {
  for (const bool showFirst : {true, false}) {
    int made = 0;
    FakeWipe* wipe = nullptr;
    FakeScreens fakes;
    const ScreenFactory all = fakes.factory();
    MainWindowController win([&](const QVector<QWidget*>& c, MainWindowSuperDelegate* super) {
      MainScreens s;
      s.fileEraser = new QWidget(c[0]);
      s.makeOthers = [&, c, super](MainScreens& others) {
        ++made;
        const MainScreens full = all(c, super);
        delete full.fileEraser;
        wipe = fakes.wipe;
        others.wipeDisk = full.wipeDisk;
        others.wipeOps = full.wipeOps;
        others.repairDisk = full.repairDisk;
        others.repairOps = full.repairOps;
        others.uninstall = full.uninstall;
        others.internet = full.internet;
        others.diskCopy = full.diskCopy;
        others.duplicate = full.duplicate;
      };
      return s;
    });
    if (showFirst) {
      win.window()->show();
      EXPECT_EQ(made, 0) << "before the first frame";
      ASSERT_TRUE(waitFor([&] { return made == 1; }));
      EXPECT_TRUE(wipe->isVisibleTo(wipe->parentWidget()));
      EXPECT_FALSE(wipe->isVisible());
    }
    win.mouseClickAction(2);
    EXPECT_EQ(made, 1) << showFirst;
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(wipe->modes, QVector<int>{2});
    EXPECT_TRUE(win.screens().duplicate->isVisibleTo(win.screens().duplicate->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_EQ(made, 1);
  }
}

// The sidebar is made in the look it is first painted in, the selected tool included, so the first
// paint changes nothing and needs no second one; the window icon, for the window manager only,
// comes right after that paint.
TEST(MainWindowStart, SidebarIsMadeInItsPaintedLookAndTheIconFollowsTheFirstFrame) {
  FakeScreens fakes;
  MainWindowController win(fakes.factory());
  const auto colour = [&](int tag) {
    return win.allTypeButArr()[tag]->nameLabel()->palette().color(QPalette::WindowText);
  };
  const QColor plain = getColor(124, 129, 141, 1), selected = getColor(86, 149, 251, 1);
  EXPECT_EQ(colour(3), plain);
  EXPECT_EQ(colour(0), selected);
  EXPECT_FALSE(win.allTypeButArr()[0]->sleBgImageView()->pixmap().isNull());
  EXPECT_TRUE(win.window()->windowIcon().isNull());
  QSignalSpy shown(&win, &MainWindowController::firstFrameShown);
  win.window()->show();
  ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }));
  EXPECT_EQ(colour(0), selected);
  EXPECT_FALSE(win.allTypeButArr()[0]->sleBgImageView()->pixmap().isNull());
  for (int tag = 1; tag < 9; ++tag) {
    EXPECT_EQ(colour(tag), plain) << tag;
    EXPECT_TRUE(win.allTypeButArr()[tag]->sleBgImageView()->pixmap().isNull()) << tag;
    EXPECT_FALSE(win.allTypeButArr()[tag]->iconImageView()->pixmap().isNull()) << tag;
  }
  EXPECT_FALSE(win.window()->windowIcon().isNull());
}

namespace {
// Notes, in order, the window's paints and its activation, seen before the window's own handling: at the window's first paint, another window takes the activation, as when the window
// is drawn before the display has answered its request for the keyboard.
class PaintLog : public QObject {
 public:
  PaintLog(QWidget* window, QWidget* elsewhere) : window_(window), elsewhere_(elsewhere) {
    window->installEventFilter(this);
  }
  QStringList log;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == window_) {
      if (!log.contains("window")) {
        elsewhere_->activateWindow();
        QApplication::setActiveWindow(elsewhere_);
      }
      log << "window";
    }
    if (event->type() == QEvent::WindowActivate && watched == window_) log << "active";
    return false;
  }

 private:
  QWidget* window_;
  QWidget* elsewhere_;
};
}  // namespace

// The window becomes active only after its first frame; what follows the first frame waits for the
// redraw that activation brings (the ring on the focused tool), or, when no activation comes,
// starts a little later anyway.
TEST(MainWindowStart, WorkAfterTheFirstFrameWaitsForTheActiveWindowsRedraw) {
  for (const bool activated : {true, false}) {
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    FakeScreens fakes;
    MainWindowController win(fakes.factory());
    PaintLog paints(win.window(), &elsewhere);
    QSignalSpy shown(&win, &MainWindowController::firstFrameShown);
    QObject::connect(&win, &MainWindowController::firstFrameShown, [&] { paints.log << "shown"; });
    win.window()->show();
    ASSERT_TRUE(waitFor([&] { return paints.log.contains("window"); })) << activated;
    QCoreApplication::processEvents();
    ASSERT_FALSE(win.window()->isActiveWindow()) << activated;
    EXPECT_EQ(shown.count(), 0) << activated;
    if (activated) {
      win.window()->activateWindow();
      // The redraw after the activation, then the queued work within a few turns of the event loop,
      // with no waiting for the fallback.
      ASSERT_TRUE(waitFor([&] { return paints.log.lastIndexOf("window") > paints.log.lastIndexOf("active"); }));
      for (int turn = 0; turn < 10 && shown.count() == 0; ++turn) {
        QCoreApplication::processEvents();
      }
      ASSERT_EQ(shown.count(), 1) << paints.log.join(' ').toStdString();
      const QString order = paints.log.join(' ');
      EXPECT_GT(paints.log.lastIndexOf("active"), paints.log.indexOf("window")) << order.toStdString();
      EXPECT_TRUE(order.endsWith(QStringLiteral("window shown"))) << order.toStdString();
    } else {
      ASSERT_TRUE(waitFor([&] { return shown.count() == 1; }));
      EXPECT_LT(paints.log.lastIndexOf("active"), paints.log.indexOf("window")) << paints.log.join(' ').toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(), 1) << activated;
  }
}
