/*
 * Google Test cases that pin down the window chrome widgets: the button strip in TabBarView and
 * its delegate, button groups that share rollover state, title-bar and toolbar layout arithmetic,
 * the overlay scroller's placement under a table header, the combo box's pop-up, and a panel that
 * swallows clicks. Hover and main-window state are driven by sending synthetic enter and leave
 * events and by posting through the WindowNotifications singleton, so the button images a test
 * checks depend on the order of those posts within it. Each test builds its own widgets on the
 * stack and parents children to them, so Qt deletes the children at scope end.
 */
#include "LMComboBox.h"
#include "MLToolbar.h"
#include "RFOverlayScrollView.h"
#include "RFOverlayScroller.h"
#include "RightBgView.h"
#include "TCAdditions.h"
#include "TCImageWindow.h"
#include "TCWindowButton.h"
#include "TCWindowButtonGroup.h"
#include "TabBarView.h"
#include "VZTitlebarContainer.h"
#include "WindowNotifications.h"

#include <QEnterEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records each delegate callback as a string; closeWindowAction reads the window's visibility at
// call time, so the test can tell whether the delegate hears of a close before or after the window
// hides. window must be set before a close click, because closeWindowAction reads it without a
// null check.
struct StripDelegate : TabBarVDelegate {
  QStringList calls;
  QWidget* window = nullptr;
  void closeWindowAction() override { calls << (window->isVisible() ? "close while open" : "close after"); }
  void miniWindowAction() override { calls << "mini"; }
};

// Sends a synthetic enter event straight to the widget instead of moving the real cursor, so hover
// state changes before sendEvent returns; the point (1, 1) is simply a spot inside the widget.
void enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(w, &e);
}

// Counterpart of enter: a plain Leave event, delivered synchronously.
void leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

TEST(TabBarView, HoverOverAnyStripLightsEveryStrip) {
  QWidget a, b;
  auto* stripA = new TabBarView(&a);
  auto* stripB = new TabBarView(&b);
  stripA->setMiniButtonAction(true);
  stripB->setMiniButtonAction(true);
  // Making window a main is what lets the strips show live images; without it the hover checks
  // below would see the inactive image.
  WindowNotifications::instance().postWindowBecameMain(&a);
  // Only stripA is entered; the loop then expects stripB, in another window, to light up too, so
  // hover is shared across strips.
  enter(stripA);
  for (TabBarView* s : {stripA, stripB}) {
    EXPECT_EQ(s->closeButton()->shownImage(), "window-button-close-hover");
    EXPECT_EQ(s->minButton()->shownImage(), "window-button-minimize-hover");
    // Zoom is never enabled and so never looks live.
    EXPECT_EQ(s->zoomButton()->shownImage(), "window-button-all-inactive");
  }
  leave(stripA);
  // After the leave, stripB falls back to the active, non-hover image because window a is still
  // main.
  EXPECT_EQ(stripB->closeButton()->shownImage(), "window-button-close-active");
  // Once a window resigns main, every strip goes inactive until one becomes main again.
  WindowNotifications::instance().postWindowResignedMain(&a);
  enter(stripB);
  for (TabBarView* s : {stripA, stripB}) {
    EXPECT_EQ(s->closeButton()->shownImage(), "window-button-all-inactive");
    EXPECT_EQ(s->minButton()->shownImage(), "window-button-all-inactive");
  }
  // A different window becoming main brings back active images on every strip, including stripA.
  WindowNotifications::instance().postWindowBecameMain(&b);
  EXPECT_EQ(stripA->closeButton()->shownImage(), "window-button-close-active");
  // Ends the hover begun on stripB so the shared hover state is not left set.
  leave(stripB);
}

TEST(TabBarView, CloseTellsTheDelegateFirstAndMinimiseNeedsEnabling) {
  QWidget window;
  window.resize(300, 200);
  auto* strip = new TabBarView(&window);
  strip->setGeometry(14, 14, 50, 16);
  StripDelegate d;
  d.window = &window;
  strip->setDelegate(&d);
  window.show();
  // Minimise starts disabled: a click sends nothing.
  EXPECT_FALSE(strip->minButton()->isEnabled());
  QTest::mouseClick(strip->minButton(), Qt::LeftButton);
  // Zoom is clicked as well, and the window must not maximise, which matches zoom never being
  // enabled.
  QTest::mouseClick(strip->zoomButton(), Qt::LeftButton);
  EXPECT_TRUE(d.calls.isEmpty());
  EXPECT_FALSE(window.isMaximized());
  strip->setMiniButtonAction(true);
  QTest::mouseClick(strip->minButton(), Qt::LeftButton);
  EXPECT_EQ(d.calls, QStringList{"mini"});
  // Puts the window back in a normal shown state before the close click, so the recorded close
  // string reflects the close path alone.
  window.showNormal();
  QTest::mouseClick(strip->closeButton(), Qt::LeftButton);
  // The expected "close while open" shows the delegate is told while window->isVisible() is still
  // true, before the window hides.
  EXPECT_EQ(d.calls, (QStringList{"mini", "close while open"}));
  EXPECT_FALSE(window.isVisible());

  // Without a delegate the window still closes.
  QWidget other;
  // No delegate is set here, so the close path must cope with a null delegate and still hide the
  // window.
  auto* bare = new TabBarView(&other);
  other.show();
  QTest::mouseClick(bare->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(other.isVisible());
}

TEST(TCAdditions, GreyBecomesItsRgbEquivalent) {
  // The input is an HSV grey (hue 0, saturation 0, value 0.5) with alpha 0.25; after conversion
  // each RGB channel should read 0.5 and alpha 0.25, within 0.01 of rounding.
  const QColor rgb = TCAdditions::VZ_CGColorCreate(QColor::fromHsvF(0, 0, 0.5, 0.25));
  EXPECT_EQ(rgb.spec(), QColor::Rgb);
  EXPECT_NEAR(rgb.redF(), 0.5, 0.01);
  EXPECT_NEAR(rgb.greenF(), 0.5, 0.01);
  EXPECT_NEAR(rgb.blueF(), 0.5, 0.01);
  EXPECT_NEAR(rgb.alphaF(), 0.25, 0.01);
}

TEST(TCWindowButtonGroup, OneGroupPerIdentifierAndRollover) {
  // An empty identifier and kDefaultIdentifier must resolve to the same group pointer.
  EXPECT_EQ(TCWindowButtonGroup::groupWithIdentifier(""),
            TCWindowButtonGroup::groupWithIdentifier(TCWindowButtonGroup::kDefaultIdentifier));
  TCWindowButtonGroup* g = TCWindowButtonGroup::groupWithIdentifier("chrome-test");
  QWidget host;
  // Both buttons pass the same identifier used to fetch g, so both join g.
  auto* one = new TCWindowButton(QSize(12, 12), "chrome-test", &host);
  auto* two = new TCWindowButton(QSize(12, 12), "chrome-test", &host);
  two->setButtonEnabled(false);
  EXPECT_EQ(one->group(), g);
  // Hovering one button turns on rollover for the whole group, yet the disabled button two keeps
  // its inactive image.
  enter(one);
  EXPECT_TRUE(g->shouldDisplayRollOver());
  EXPECT_EQ(one->shownImage(), "rollover");
  EXPECT_EQ(two->shownImage(), "inactive");
  leave(one);
  EXPECT_FALSE(g->shouldDisplayRollOver());
  EXPECT_NE(one->shownImage(), "rollover");
  // A negative capture count is clamped to zero.
  g->setNumberOfCaptures(-3);
  EXPECT_EQ(g->numberOfCaptures(), 0);
}

TEST(TCImageWindow, ButtonsInARowCentredInTheBar) {
  TCImageWindow w;
  w.resize(400, 300);
  w.setTitleBarHeight(30);
  w.setTrafficLightButtonsLeftMargin(10);
  w.setTrafficLightSeparation(6);
  // Worked layout: the first button sits at the left margin 10, y is (30 - 12) / 2 = 9, and each
  // next button is 12 + 6 = 18 further right, giving x 10, 28, 46.
  EXPECT_EQ(w.closeButton()->pos(), QPoint(10, 9));
  EXPECT_EQ(w.minimizeButton()->pos(), QPoint(28, 9));
  EXPECT_EQ(w.zoomButton()->pos(), QPoint(46, 9));
  // The content view fills everything below the title bar: 300 - 30 = 270 high.
  EXPECT_EQ(w.contentView()->geometry(), QRect(0, 30, 400, 270));
  // sheetRect moves a sheet's top down to the bottom of the 30-high title bar and keeps its x,
  // width and height.
  EXPECT_EQ(w.sheetRect(QRect(50, 0, 200, 100)), QRect(50, 30, 200, 100));
  auto* mine = new TCWindowButton(QSize(14, 14), "tc-window-test");
  // A replacement button made without a parent is reparented into the title bar container.
  w.setCloseButton(mine);
  EXPECT_EQ(w.closeButton(), mine);
  EXPECT_EQ(mine->parentWidget(), static_cast<QWidget*>(w.titleBarContainer()));
}

TEST(MLToolbar, PlacesButtonsAndHoverArea) {
  MLToolbar bar;
  bar.resize(200, 40);
  // Buttons step 14 apart from x 8 at y 15 in the 40-high bar, and the hover area spans three
  // 12-wide buttons plus 2.
  EXPECT_EQ(bar.closeButton()->pos(), QPoint(8, 15));
  EXPECT_EQ(bar.minimizeButton()->pos(), QPoint(22, 15));
  EXPECT_EQ(bar.maximizeButton()->pos(), QPoint(36, 15));
  EXPECT_EQ(bar.trackingArea().width(), 3 * 12 + 2);
  bar.setJustClose(true);
  // With only close shown the area shrinks to 14; hiding all buttons leaves a null rectangle.
  EXPECT_EQ(bar.trackingArea().width(), 14);
  bar.setHiddenButtons(true);
  EXPECT_TRUE(bar.trackingArea().isNull());
}

TEST(RFOverlayScrollView, ScrollerFloatsBelowTheHeader) {
  // Builds a 100-row table whose header is fixed at 28 high and hides the header on request, so
  // the scroll view can be compared with and without it.
  auto makeTable = [](bool withHeader) {
    auto* table = new QTableView;
    auto* model = new QStandardItemModel(100, 2, table);
    table->setModel(model);
    table->horizontalHeader()->setFixedHeight(28);
    if (!withHeader) table->horizontalHeader()->hide();
    return table;
  };
  RFOverlayScrollView plain(makeTable(false));
  plain.resize(300, 200);
  plain.show();
  EXPECT_EQ(plain.headerOffset(), 0);
  // With no header the scroller hugs the right edge at full height and the table takes the whole
  // view.
  EXPECT_EQ(plain.scroller()->geometry(), QRect(300 - RFOverlayScroller::kWidth, 0, RFOverlayScroller::kWidth, 200));
  EXPECT_EQ(plain.content()->geometry(), QRect(0, 0, 300, 200));
  RFOverlayScrollView headed(makeTable(true));
  headed.resize(300, 200);
  headed.show();
  // With a header the scroller starts at 28 and is 200 - 28 = 172 tall, while the table's own
  // vertical scroll bar is switched off.
  EXPECT_EQ(headed.headerOffset(), 28);
  EXPECT_EQ(headed.scroller()->geometry().top(), 28);
  EXPECT_EQ(headed.scroller()->height(), 172);
  EXPECT_EQ(headed.content()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The comparator returns -1 for content before scroller and 1 for the reverse, which keeps the
  // scroller stacked above its sibling.
  EXPECT_EQ(scrollerAboveSiblingViewsComparator(headed.content(), headed.scroller()), -1);
  EXPECT_EQ(scrollerAboveSiblingViewsComparator(headed.scroller(), headed.content()), 1);
}

TEST(RFOverlayScroller, ScrollingKeepsOneFadePendingAndOnlyTheClassItselfIsCompatible) {
  RFOverlayScroller s;
  s.setRange(0, 100);
  EXPECT_FALSE(s.isFadePending());
  // Two value changes in a row leave one fade scheduled and the knob at full opacity.
  s.setValue(10);
  s.setValue(20);
  EXPECT_TRUE(s.isFadePending());
  EXPECT_EQ(s.knobOpacity(), 1.0);
  EXPECT_TRUE(s.isCompatibleWithOverlayScrollers());
  // A subclass with no overrides reports itself incompatible, so the check is on the exact class
  // rather than on inheritance.
  struct Sub : RFOverlayScroller {};
  Sub sub;
  EXPECT_FALSE(sub.isCompatibleWithOverlayScrollers());
}

TEST(LMComboBox, NoPopUpWindowBeforeItOpens) {
  LMComboBox box;
  box.addItems({"All", "Pictures"});
  // A box with items that has never been opened has no pop-up window yet.
  EXPECT_EQ(box.comboBoxPopUpWindow(), nullptr);
  EXPECT_FALSE(box.isPopUpOpen());
}

TEST(RightBgView, ClicksOnThePanelReachNothingBehindIt) {
  // Counts presses that reach the parent; the panel covers it fully and must absorb the click, so
  // the count stays zero.
  struct Behind : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } behind;
  behind.resize(200, 200);
  auto* panel = new RightBgView(&behind);
  panel->setGeometry(0, 0, 200, 200);
  QTest::mouseClick(panel, Qt::LeftButton);
  EXPECT_EQ(behind.presses, 0);
}
