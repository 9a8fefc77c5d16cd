/*
 * Google Test cases for presenting a DialogViewController inside a StatusAttachedWindow and for
 * the geometry of attached windows. A small confirmation controller reports yes or no to its
 * delegate once and then closes itself; presentDialog either runs a modal loop that ends when the
 * dialog closes or, under a ScopedDialogRunner set to nonBlocking, returns at once so the test can
 * click. Zero-delay timers fire inside the modal loop and act as the user. The attached-window
 * tests trace frame and view placement for every side code, the automatic choice of side, setter
 * clamping, the drawn arrow and the pop-up variant placed inside its owner.
 */
#include "DialogViewController.h"
#include "MAAttachedWindow.h"
#include "MStatusAttachedWindow.h"
#include "StatusAttachedWindow.h"
#include "TextImageButton.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A small confirmation dialog as the screens will write them.
class MakeSureTestVCDelegate {
 public:
  virtual ~MakeSureTestVCDelegate() = default;
  virtual void makeSureTest(bool go) = 0;
};

// The result reaches the delegate through finish, which is wired to both buttons' clicked signals:
// okButton reports true and cancelButton false.
class MakeSureTestVC : public DialogViewController {
 public:
  MakeSureTestVC() {
    resize(300, 160);
    okButton = new TextImageButton(this);
    okButton->setGeometry(170, 110, 100, 30);
    okButton->setImageFromFileNormalName("btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable");
    okButton->setTextWithName("Continue", 12);
    cancelButton = new TextImageButton(this);
    cancelButton->setGeometry(30, 110, 100, 30);
    cancelButton->setImageFromFileNormalName("btn_secl_normal", "btn_secl_press", "btn_secl_hover",
                                             "btn_secl_disable");
    cancelButton->setTextWithName("Cancel", 12);
    QObject::connect(okButton, &QAbstractButton::clicked, this, [this] { finish(true); });
    QObject::connect(cancelButton, &QAbstractButton::clicked, this, [this] { finish(false); });
  }
  void setDelegate(MakeSureTestVCDelegate* d) { delegate_ = d; }
  TextImageButton* okButton;
  TextImageButton* cancelButton;

 private:
  // The isDialogClosed guard turns a click after closing into a no-op, so the delegate hears
  // exactly one result; the delegate is called before closeDialog, while the dialog is still open.
  void finish(bool go) {
    if (isDialogClosed()) return;
    if (delegate_) delegate_->makeSureTest(go);
    closeDialog();
  }
  // Not owned; when null the result is dropped but the dialog still closes.
  MakeSureTestVCDelegate* delegate_ = nullptr;
};

struct Recorder : MakeSureTestVCDelegate {
  QVector<bool> results;
  void makeSureTest(bool go) override { results.append(go); }
};

// One main window created on first use and shared by every test, never shown and never deleted;
// its geometry of 100, 100, 920 x 640 feeds the attach-point arithmetic checked later.
QWidget* mainWindow() {
  static QWidget* w = [] {
    auto* m = new QWidget;
    m->setGeometry(100, 100, 920, 640);
    return m;
  }();
  return w;
}

}  // namespace

TEST(DialogPattern, ModalRunEndsWhenTheDialogClosesItselfAndDeliversOneResult) {
  Recorder rec;
  auto* vc = new MakeSureTestVC;
  vc->setDelegate(&rec);
  // The QPointer goes null when the controller is destroyed, letting the test confirm the dialog's
  // deferred deletion.
  QPointer<MakeSureTestVC> guard(vc);
  // A zero-delay timer fires only once the modal loop started by presentDialog processes events,
  // so this lambda runs while the dialog is up and plays the user.
  QTimer::singleShot(0, [vc] {
    EXPECT_TRUE(vc->superDelegate()->isRunningModal());
    QTest::mouseClick(vc->okButton, Qt::LeftButton);
    // A second click after closing reaches nobody.
    QTest::mouseClick(vc->okButton, Qt::LeftButton);
  });
  // Blocks in the modal run until the ok click closes the dialog, then returns the host window.
  QPointer<StatusAttachedWindow> host = presentDialog(vc, mainWindow());
  ASSERT_EQ(rec.results, QVector<bool>{true});
  ASSERT_TRUE(host);
  // The host is closed and no longer modal but still alive; its deletion is deferred.
  EXPECT_TRUE(host->isClosed());
  EXPECT_FALSE(host->isRunningModal());
  // Flushing deferred deletes destroys the host and, as its child, the controller, so both guards
  // go null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(host);
  EXPECT_FALSE(guard);
}

TEST(DialogPattern, NestedDialogsEachEndTheirOwnRun) {
  Recorder outerRec, innerRec;
  auto* outer = new MakeSureTestVC;
  outer->setDelegate(&outerRec);
  QStringList order;
  // This timer fires inside the outer modal run; the inner dialog then opens a nested run of its
  // own.
  QTimer::singleShot(0, [&] {
    auto* inner = new MakeSureTestVC;
    inner->setDelegate(&innerRec);
    // While the inner dialog runs, the outer one is closed first: its run must wait for its own
    // loop, and the inner run must go on until the inner dialog closes.
    QTimer::singleShot(0, [&, inner] {
      // Cancel closes the outer dialog while the inner one is still running; the outer
      // presentDialog cannot return until the inner loop has unwound.
      QTest::mouseClick(outer->cancelButton, Qt::LeftButton);
      QTimer::singleShot(0, [&, inner] {
        // Checked one event-loop turn after the outer close: that close must not have ended the
        // inner run.
        EXPECT_TRUE(inner->superDelegate()->isRunningModal());
        order << "inner still running";
        QTest::mouseClick(inner->okButton, Qt::LeftButton);
      });
    });
    // Returns only after the inner ok click; only then can the already closed outer run end.
    presentDialog(inner, mainWindow());
    order << "inner returned";
  });
  presentDialog(outer, mainWindow());
  order << "outer returned";
  // The order shows the runs end innermost first, and each delegate received only its own result.
  EXPECT_EQ(order, (QStringList{"inner still running", "inner returned", "outer returned"}));
  EXPECT_EQ(outerRec.results, QVector<bool>{false});
  EXPECT_EQ(innerRec.results, QVector<bool>{true});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DialogPattern, NonBlockingRunnerLetsATestDriveTheDialog) {
  // For this scope presentDialog returns at once with the host shown instead of running a modal
  // loop.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  Recorder rec;
  auto* vc = new MakeSureTestVC;
  vc->setDelegate(&rec);
  QPointer<StatusAttachedWindow> host = presentDialog(vc, mainWindow());
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->isVisible());
  // The controller is reparented into the host, and the host becomes its superDelegate.
  EXPECT_EQ(vc->superDelegate(), host.data());
  EXPECT_EQ(vc->parentWidget(), host.data());
  EXPECT_TRUE(rec.results.isEmpty());
  // Cancel delivers false at once and hides the host; deletion still waits for the deferred-delete
  // flush.
  QTest::mouseClick(vc->cancelButton, Qt::LeftButton);
  EXPECT_EQ(rec.results, QVector<bool>{false});
  EXPECT_FALSE(host->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(host);
}

TEST(DialogPattern, HostBelongsToTheMainWindowAndUsesTheDialogLook) {
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  QWidget shownMain;
  shownMain.setGeometry(40, 60, 920, 640);
  shownMain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shownMain));
  auto* vc = new MakeSureTestVC;
  QPointer<StatusAttachedWindow> host = presentDialog(vc, &shownMain);
  ASSERT_TRUE(host);
  // The host is a transient child of the given main window and is centred on it within 2 pixels.
  EXPECT_EQ(host->windowHandle()->transientParent(), shownMain.windowHandle());
  EXPECT_LE((host->frameGeometry().center() - shownMain.frameGeometry().center()).manhattanLength(), 2);
  // The dialog look is side 1, distance 5, margin 1, corner radius 6, border 1 and no arrow.
  EXPECT_EQ(host->side(), 1);
  EXPECT_EQ(host->distance(), 5.0f);
  EXPECT_EQ(host->viewMargin(), 1.0f);
  EXPECT_EQ(host->cornerRadius(), 6.0f);
  EXPECT_EQ(host->borderWidth(), 1.0f);
  EXPECT_FALSE(host->hasArrow());
  // Side 1 keeps 10 points of arrow room on top even without an arrow.
  EXPECT_EQ(host->size(), QSize(302, 172));
  // Size arithmetic: the 300 x 160 view plus a margin of 1 on each side is 302 wide, and 160 + 2 +
  // 10 of arrow room is 172 high; the view therefore starts at (1, 1 + 10).
  EXPECT_EQ(host->viewFrame(), QRectF(1, 11, 300, 160));
  // For the shared main window at x 100, width 920, y 100, height 640: x is 100 + 920 / 2 - 3 =
  // 557 and y is its bottom edge, 100 + 640 = 740.
  EXPECT_EQ(dialogAttachPoint(mainWindow()), QPointF(100 + 460 - 3, 740));
  host->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AttachedWindow, NoViewGivesNoWindow) {
  // A null view makes each factory return null rather than a window.
  EXPECT_EQ(StatusAttachedWindow::create(nullptr, QPointF(10, 10), nullptr, 1, 5), nullptr);
  EXPECT_EQ(MStatusAttachedWindow::create(nullptr, QPointF(10, 10), nullptr, 1, 5), nullptr);
  QWidget owner;
  EXPECT_EQ(MAAttachedWindow::create(nullptr, QPointF(10, 10), &owner, 3, 0, 0.8f), nullptr);
}

TEST(AttachedWindow, PlacementForEverySide) {
  // View 200 x 100, margin 1, arrow height 10, arrow inset 6 + 7.5, point (500, 300), distance 5.
  struct Case {
    int side;
    QRectF frame;
    QPointF viewAt;
  };
  // Worked example for side 0: the frame is 200 + 2 + 10 = 212 wide and 100 + 2 = 102 high, placed
  // 212 + 5 left of the point and centred on it vertically at 300 - 51. Sides 2, 6 and 7 keep the
  // arrow room on the left, so the view starts at x 11. Sides 4 to 11 slide the frame so that the
  // point lies 13.5 from one end of an edge instead of at its middle.
  const Case cases[] = {
      {0, {500 - 212 - 5, 300 - 51, 212, 102}, {1, 1}},
      {1, {500 - 101, 305, 202, 112}, {1, 11}},
      {2, {505, 300 - 51, 212, 102}, {11, 1}},
      {3, {500 - 101, 300 - 112 - 5, 202, 112}, {1, 1}},
      {4, {500 - 212 - 5, 300 + 13.5 - 102, 212, 102}, {1, 1}},
      {5, {500 - 212 - 5, 300 - 13.5, 212, 102}, {1, 1}},
      {6, {505, 300 + 13.5 - 102, 212, 102}, {11, 1}},
      {7, {505, 300 - 13.5, 212, 102}, {11, 1}},
      {8, {500 - (202 - 13.5), 300 - 112 - 5, 202, 112}, {1, 1}},
      {9, {500 - 13.5, 300 - 112 - 5, 202, 112}, {1, 1}},
      {10, {500 - (202 - 13.5), 305, 202, 112}, {1, 11}},
      {11, {500 - 13.5, 305, 202, 112}, {1, 11}},
  };
  for (const Case& c : cases) {
    auto* view = new QWidget;
    view->resize(200, 100);
    std::unique_ptr<StatusAttachedWindow> w(StatusAttachedWindow::create(view, QPointF(500, 300), nullptr, c.side, 5));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->geometry(), c.frame.toRect()) << "side " << c.side;
    EXPECT_EQ(w->viewFrame().topLeft(), c.viewAt) << "side " << c.side;
    // Placement must never resize the view itself.
    EXPECT_EQ(view->geometry().size(), QSize(200, 100));
  }
}

TEST(AttachedWindow, AutomaticSide) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Given only a view and a point, create chooses the side itself; the lambda returns that choice.
  auto sideFor = [](QPointF p, QSize viewSize) {
    auto* view = new QWidget;
    view->resize(viewSize);
    std::unique_ptr<StatusAttachedWindow> w(StatusAttachedWindow::create(view, p));
    return w->side();
  };
  // At the screen centre everything fits, so below (side 1) is chosen.
  EXPECT_EQ(sideFor(screen.center(), {100, 50}), 1);
  // Near the bottom-left corner: no room below, room on the right; the window would hang below
  // the screen when centred, so it extends upward.
  EXPECT_EQ(sideFor(QPointF(screen.left() + 10, screen.bottom() - 5), {100, 50}), 6);
  // Near the bottom-right corner: left, extending upward.
  EXPECT_EQ(sideFor(QPointF(screen.right() - 10, screen.bottom() - 5), {100, 50}), 4);
  // Near the top-left corner with room below: below, extending rightward.
  EXPECT_EQ(sideFor(QPointF(screen.left() + 10, screen.top() + 10), {100, 50}), 11);
  // Nothing fits: below.
  EXPECT_EQ(sideFor(screen.center(), screen.size() * 2), 1);
}

TEST(AttachedWindow, SettersClampAndSetPointWithAutomaticSide) {
  auto* view = new QWidget;
  view->resize(200, 100);
  std::unique_ptr<StatusAttachedWindow> w(StatusAttachedWindow::create(view, QPointF(500, 300), nullptr, 1, 5));
  w->setBorderWidth(4);
  // A border width of 4 comes back clamped to 1.
  EXPECT_EQ(w->borderWidth(), 1.0f);
  w->setCornerRadius(1000);
  // A huge radius is capped at (100 + 2 - 15) / 2 = 43.5 for this view, and a negative one becomes
  // 0.
  EXPECT_EQ(w->cornerRadius(), (100 + 2 - 15) / 2.0f);
  w->setCornerRadius(-3);
  EXPECT_EQ(w->cornerRadius(), 0.0f);
  // Square corners: the corner point itself lies inside the shape.
  EXPECT_TRUE(w->backgroundPath().contains(QPointF(2.2, 11.2)));
  w->setCornerRadius(6);
  // With a radius of 6, the same point near the corner is cut away by the rounding.
  EXPECT_FALSE(w->backgroundPath().contains(QPointF(2.2, 11.2)));
  w->setViewMargin(-4);
  // A negative margin is clamped to 0 and then restored to 1.
  EXPECT_EQ(w->viewMargin(), 0.0f);
  w->setViewMargin(1);
  // Code 12 is not resolved by setPoint: the frame's origin is the point, without arrow room.
  w->setPoint(QPointF(40, 60), 12);
  // 202 = 200 + 2 and 102 = 100 + 2, the margins alone.
  EXPECT_EQ(w->geometry(), QRect(40, 60, 202, 102));
}

TEST(AttachedWindow, ArrowIsDrawnOnlyWhenAsked) {
  auto* view = new QWidget;
  view->resize(200, 100);
  std::unique_ptr<StatusAttachedWindow> w(StatusAttachedWindow::create(view, QPointF(500, 300), nullptr, 1, 5));
  // On side 1 the arrow sits at the top centre, so a point 3 down at mid-width lies in the arrow
  // area, which stays empty until hasArrow is set.
  const QPointF nearTip(w->width() / 2.0, 3);
  EXPECT_FALSE(w->backgroundPath().contains(nearTip));
  w->setHasArrow(true);
  EXPECT_TRUE(w->backgroundPath().contains(nearTip));
}

TEST(AttachedWindow, PopUpIsAChildOfItsWindowAndIgnoresAlpha) {
  QWidget owner;
  owner.resize(920, 640);
  auto* view = new QWidget;
  view->resize(120, 80);
  // Side 3 places the window above the point, which matches the geometry check below.
  MAAttachedWindow* pop = MAAttachedWindow::create(view, QPointF(891, 231), &owner, 3, 0, 0.8f);
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->parentWidget(), &owner);
  EXPECT_FALSE(pop->isWindow());
  // Margin 2, no arrow room (height 0): 124 x 84 above the point, centred on it.
  EXPECT_EQ(pop->geometry(), QRect(891 - 62, 231 - 84, 124, 84));
  EXPECT_EQ(pop->viewFrame(), QRectF(2, 2, 120, 80));
  EXPECT_EQ(pop->cornerRadius(), 4.0f);
  auto* view2 = new QWidget;
  view2->resize(120, 80);
  MAAttachedWindow* other = MAAttachedWindow::create(view2, QPointF(891, 231), &owner, 3, 0, 0.0f);
  // Alpha 0.8 and 0.0 give the same colour, a fully opaque (50, 50, 57).
  EXPECT_EQ(pop->windowBackgroundColor(), other->windowBackgroundColor());
  EXPECT_EQ(pop->windowBackgroundColor(), QColor::fromRgbF(50 / 255.f, 50 / 255.f, 57 / 255.f, 1));
}
