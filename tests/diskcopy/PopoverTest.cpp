// The arrowed popover and the drive picker.
#include "DiskListViewController.h"
#include "NotificationCenter.h"
#include "WatchMountUnmount.h"
#include "DiskSizeProgress.h"
#include "DiskProgressView.h"
#include "SelectDiskViewController.h"
#include "ScreenTestSupport.h"
#include "VZPopoverController.h"
#include "VZPopoverWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct Keeper : VZPopoverControllerDelegate {
  bool allow = true;
  QStringList calls;
  bool popoverShouldClose(VZPopoverController*) override { return allow; }
  void popoverWillShow(VZPopoverController*) override { calls << "willShow"; }
  void popoverDidShow(VZPopoverController*) override { calls << "didShow"; }
  void popoverWillClose(VZPopoverController*) override { calls << "willClose"; }
  void popoverDidClose(VZPopoverController*) override { calls << "didClose"; }
};

VolumeObj vol(const QString& name, qint64 total, qint64 freeBytes) {
  VolumeObj v;
  v.volumeName = name;
  v.volumeTotalSizeNum = total;
  v.volumeFreeSizeNum = freeBytes;
  return v;
}
}  // namespace

TEST(Popover, DirectionFallsBackToTheOppositeThenBelowOrAbove) {
  QWidget window;
  window.setGeometry(0, 0, 1000, 800);
  QWidget content;
  content.resize(100, 60);  // panel 124 × 84 with the arrow room
  VZPopoverController pc(&content);
  pc.setAnimates(false);
  pc.setScreenFrameForTesting(QRect(0, 0, 1000, 800));
  struct Case {
    QRect anchor;
    unsigned preferred;
    unsigned expected;
  };
  for (const Case& c : {Case{QRect(400, 300, 20, 20), kVZArrowLeft, kVZArrowLeft},
                        Case{QRect(950, 300, 20, 20), kVZArrowLeft, kVZArrowRight},
                        Case{QRect(20, 300, 20, 20), kVZArrowRight, kVZArrowLeft},
                        Case{QRect(-10, 20, 1020, 20), kVZArrowLeft, kVZArrowUp},
                        Case{QRect(-10, 760, 1020, 20), kVZArrowRight, kVZArrowDown},
                        Case{QRect(-10, -10, 1020, 820), kVZArrowRight, kVZArrowRight}}) {
    QWidget anchor(&window);
    anchor.setGeometry(c.anchor);
    pc.presentPopoverFromRect(anchor.rect(), &anchor, c.preferred, false);
    EXPECT_EQ(pc.arrowDirection(), c.expected) << c.anchor.x() << "," << c.anchor.y();
    pc.forceClosePopover(nullptr);
  }
  // Frames per direction around a rectangle, in screen coordinates.
  QWidget anchor(&window);
  anchor.setGeometry(400, 300, 20, 20);
  pc.presentPopoverFromRect(anchor.rect(), &anchor, kVZArrowLeft, false);
  EXPECT_EQ(pc.popoverFrameWithSize(QSize(100, 60), kVZArrowLeft), QRect(420, 268, 124, 84));
  EXPECT_EQ(pc.popoverFrameWithSize(QSize(100, 60), kVZArrowRight), QRect(276, 268, 124, 84));
  EXPECT_EQ(pc.popoverFrameWithSize(QSize(100, 60), kVZArrowUp), QRect(348, 320, 124, 84));
  EXPECT_EQ(pc.popoverFrameWithSize(QSize(100, 60), kVZArrowDown), QRect(348, 216, 124, 84));
  EXPECT_EQ(pc.popoverFrameWithSize(QSize(100, 60), 0), QRect());
}

// The panel lies inside its anchor's window: slid along the arrow's side with its arrow still on
// the anchor's middle, and where no side has room, on the side with more room, over the anchor.
TEST(Popover, ThePanelStaysInsideTheWindow) {
  QWidget window;
  window.setGeometry(100, 100, 600, 400);
  QWidget content;
  content.resize(200, 300);  // panel 224 × 324
  VZPopoverController pc(&content);
  pc.setAnimates(false);
  pc.setScreenFrameForTesting(QRect(0, 0, 1920, 1080));
  struct Case {
    QRect anchor;  // in the window
    unsigned preferred;
    unsigned expected;
  };
  for (const Case& c : {Case{QRect(100, 360, 20, 20), kVZArrowLeft, kVZArrowLeft},
                        Case{QRect(450, 10, 20, 20), kVZArrowLeft, kVZArrowRight},
                        Case{QRect(200, 100, 200, 200), kVZArrowLeft, kVZArrowLeft},
                        Case{QRect(150, 100, 350, 200), kVZArrowLeft, kVZArrowRight}}) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.anchor.x()).arg(c.anchor.y()).toStdString());
    QWidget anchor(&window);
    anchor.setGeometry(c.anchor);
    pc.presentPopoverFromRect(anchor.rect(), &anchor, c.preferred, false);
    EXPECT_EQ(pc.arrowDirection(), c.expected);
    const QRect panel = pc.popoverWindow()->geometry();
    EXPECT_TRUE(QRect(100, 100, 600, 400).contains(panel)) << panel.x() << "," << panel.y();
    const double tip = panel.center().y() + pc.popoverWindow()->frameView()->arrowShift();
    EXPECT_NEAR(tip, 100 + c.anchor.center().y(), 1);
    pc.forceClosePopover(nullptr);
  }
}

TEST(Popover, ClosingRulesAndCallbacks) {
  QWidget window;
  window.setGeometry(0, 0, 600, 400);
  QWidget content;
  content.resize(100, 60);
  VZPopoverController pc(&content);
  pc.setAnimates(false);
  Keeper keeper;
  pc.setDelegate(&keeper);
  QWidget anchor(&window);
  anchor.setGeometry(100, 100, 20, 20);
  window.show();  // a hidden view reports no moves
  pc.presentPopoverFromRect(anchor.rect(), &anchor, kVZArrowLeft, true);
  ASSERT_TRUE(pc.popoverIsVisible());
  pc.presentPopoverFromRect(anchor.rect(), &anchor, kVZArrowRight, true);  // visible: nothing happens
  EXPECT_EQ(pc.arrowDirection(), unsigned(kVZArrowLeft));
  keeper.allow = false;
  pc.closePopover(nullptr);  // the delegate keeps it
  EXPECT_TRUE(pc.popoverIsVisible());
  pc.setClosesWhenEscapeKeyPressed(false);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(pc.popoverWindow(), &esc);
  EXPECT_TRUE(pc.popoverIsVisible());
  // Anchored: moving the view out of its parent closes it whatever the delegate says.
  anchor.move(700, 100);
  ASSERT_TRUE(ScreenTest::waitFor([&] { return !pc.popoverIsVisible(); }));
  EXPECT_EQ(keeper.calls, QStringList({"willShow", "didShow", "willClose", "didClose"}));
  EXPECT_EQ(pc.arrowDirection(), unsigned(kVZArrowUndefined));
  EXPECT_EQ(pc.positionView(), nullptr);
}

TEST(Popover, FrameInsetAndArrowSide) {
  VZPopoverWindowFrame f;
  f.resize(124, 84);
  f.setBorderWidth(1);
  EXPECT_EQ(f.drawingRect(), QRectF(0.5, 0.5, 123, 83));
  f.setBorderWidth(0);
  EXPECT_EQ(f.drawingRect(), QRectF(0, 0, 124, 84));
  // The arrow reaches the edge on its side only.
  f.setArrowDirection(kVZArrowLeft);
  const QRectF left = f.popoverPathWithRect(f.drawingRect()).boundingRect();
  EXPECT_NEAR(left.left(), 0, 0.01);
  EXPECT_NEAR(left.right(), 112, 0.01);
  f.setArrowDirection(kVZArrowUp);
  const QRectF up = f.popoverPathWithRect(f.drawingRect()).boundingRect();
  EXPECT_NEAR(up.top(), 0, 0.01);
  EXPECT_NEAR(up.bottom(), 72, 0.01);
}

TEST(DrivePicker, ColumnSizeTilesAndBars) {
  for (auto [count, height] : {std::pair{3, 400}, {5, 545}, {0, 400}}) {
    QList<VolumeObj> vols;
    for (int i = 0; i < count; ++i) vols << vol(QStringLiteral("V%1").arg(i), 1000, 250);
    SelectDiskViewController::setVolumeListerForTesting([vols] { return vols; });
    SelectDiskViewController picker;
    EXPECT_EQ(picker.documentView()->height(), height);
    ASSERT_EQ(picker.tiles().size(), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(picker.tiles()[i]->y(), 100 * i);
  }
  SelectDiskViewController::setVolumeListerForTesting({});
  DiskListViewController tile;
  tile.setVolumeObj(vol("Quarter free", 1000, 250));
  tile.refreshaView();
  EXPECT_EQ(tile.sizeProgress()->used(), 272 * 0.75f);
  EXPECT_EQ(tile.sizeLabel()->text(), "750 byte/");
  EXPECT_EQ(DiskListViewController::usedPercent(1, 1000), 100);
  DiskSizeProgress bar;
  bar.resize(272, 4);
  bar.changeProgressValue(99.7f);
  EXPECT_EQ(bar.used(), 272);
  DiskProgressView dialogBar;
  dialogBar.resize(400, 6);
  dialogBar.changeProgressValue(50);
  EXPECT_EQ(dialogBar.used(), 200);
  tile.mouseInView();
  EXPECT_EQ(tile.iconName(), "ic_disk_sel");
  tile.mouseOutView();
  EXPECT_EQ(tile.iconName(), "ico_disk");
}

// While the picker is open, a mount or unmount lists the volumes again and the column holds still:
// the tiles of volumes that stay keep their widgets and places, a gone one's tile leaves and the
// rest close up, a new one's goes at the end, and a press picks the tile under the pointer. The
// keyboard's current tile stays current as it moves; when it goes, the tile now in its row takes
// the keyboard.
TEST(DrivePicker, TheColumnHoldsStillAsVolumesComeAndGo) {
  auto at = [](const QString& path) {
    VolumeObj v = vol(path.mid(1), 1000, 250);
    v.volumePath = v.volumeMountPoint = path;
    return v;
  };
  QList<VolumeObj> mounted = {at("/a"), at("/b"), at("/c")};
  SelectDiskViewController::setVolumeListerForTesting([&] { return mounted; });
  struct Picked : SelectDiskVCDelegate {
    QStringList paths;
    void doSelectDiskWithVolume(const VolumeObj& v) override { paths << v.volumePath; }
  } picked;
  SelectDiskViewController picker;
  picker.setSelectDiskVCDelegate(&picked);
  picker.show();
  picker.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
  const QList<DiskListViewController*> first = picker.tiles();
  ASSERT_EQ(first.size(), 3);
  first[0]->aView()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(first[0]->aView(), Qt::Key_Down);
  ASSERT_TRUE(first[1]->aView()->hasFocus());
  auto column = [&] {
    QStringList out;
    for (DiskListViewController* t : picker.tiles()) out << QStringLiteral("%1@%2").arg(t->volumeObj().volumePath).arg(t->y());
    return out;
  };
  struct Step {
    QList<VolumeObj> mounted;
    const char* notification;
    QStringList column;
    int current;
  } steps[] = {
      {{at("/new"), at("/a"), at("/c")}, MCVolumeMountNotification, {"/a@0", "/c@100", "/new@200"}, 1},
      {{at("/c"), at("/b"), at("/new")}, MCVolumeUnmountNotification, {"/c@0", "/new@100", "/b@200"}, 0},
  };
  for (const Step& step : steps) {
    mounted = step.mounted;
    NotificationCenter::defaultCenter()->post(QString::fromLatin1(step.notification), nullptr);
    EXPECT_EQ(column(), step.column);
    EXPECT_EQ(picker.currentRow(), step.current);
    EXPECT_TRUE(picker.tiles()[step.current]->aView()->hasFocus());
  }
  EXPECT_EQ(picker.tiles()[0], first[2]);  // /c kept its tile throughout
  // The press goes to the tile now at the pointer.
  QTest::mousePress(picker.tiles()[1]->aView(), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(picked.paths, QStringList({"/new"}));
  SelectDiskViewController::setVolumeListerForTesting({});
}

TEST(DrivePicker, ListsMountedVolumesWithoutNtfs) {
  for (const VolumeObj& v : SelectDiskViewController::doGetAllVolume()) {
    EXPECT_GT(v.volumeTotalSizeNum, 0);
    EXPECT_NE(v.volumeType, "ntfs");
    EXPECT_EQ(v.volumePath, v.volumeMountPoint);
  }
}
