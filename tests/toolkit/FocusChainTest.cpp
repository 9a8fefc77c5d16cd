// The application's keyboard rules on plain widgets: which controls are Tab stops, what Enter and
// Space press, and which buttons a dialog's keys reach.
#include "DialogKeys.h"
#include "DialogViewController.h"
#include "FocusChain.h"
#include "PanelLook.h"
#include "TextImageButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTableView>
#include <QTreeView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown, active window: the keyboard reaches its focused control.
void showActive(QWidget& window) {
  window.resize(400, 300);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

QPushButton* button(QWidget* parent, const char* name, const QRect& frame) {
  auto* b = new QPushButton(QString::fromLatin1(name), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(frame);
  return b;
}

QString names(const QList<QWidget*>& list) {
  QStringList out;
  for (const QWidget* w : list) out << w->objectName();
  return out.join(QLatin1Char(' '));
}

}  // namespace

// Tab stops at what the user can see and use: a control switched off or out of view (its screen
// slid aside) is passed over; a button only drawn as off (an action waiting for a choice) stays a
// stop, so that the keyboard finds it.
TEST(FocusChain, TabStopsAtShownControlsThatAreOnOrDrawnOff) {
  QWidget window;
  button(&window, "on", QRect(10, 10, 80, 30));
  button(&window, "switchedOff", QRect(100, 10, 80, 30))->setEnabled(false);
  auto* drawnOff = new TextImageButton(&window);
  drawnOff->setObjectName(QStringLiteral("drawnOff"));
  drawnOff->setGeometry(190, 10, 80, 30);
  drawnOff->setButtonEnabled(false);
  button(&window, "hidden", QRect(280, 10, 80, 30))->hide();
  // A screen moved out of the window to its right, as a slide leaves it.
  auto* slidOut = new QWidget(&window);
  slidOut->setGeometry(400, 0, 400, 300);
  button(slidOut, "slidOut", QRect(10, 10, 80, 30));
  showActive(window);

  EXPECT_EQ(names(FocusChain::stops(&window)).toStdString(), "on drawnOff");
  EXPECT_FALSE(FocusChain::isInView(slidOut->findChild<QWidget*>("slidOut")));
}

// Enter presses the focused button once: not a button drawn as off, and not a held key's repeats.
TEST(FocusChain, EnterPressesTheFocusedButtonWhenItTakesClicks) {
  const struct {
    const char* name;
    bool drawnOn;
    bool repeat;
    int clicks;
  } cases[] = {
      {"on", true, false, 1},
      {"drawn off", false, false, 0},
      {"a held key's repeat", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* b = new TextImageButton(&window);
    b->setGeometry(10, 10, 100, 30);
    b->setButtonEnabled(c.drawnOn);
    int clicks = 0;
    QObject::connect(b, &QAbstractButton::clicked, [&] { ++clicks; });
    showActive(window);
    b->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), b);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), c.repeat);
    QApplication::sendEvent(b, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), c.repeat);
    QApplication::sendEvent(b, &release);
    EXPECT_EQ(clicks, c.clicks);
  }
}

// Space on a list does to its current row what a click does, once; a list that answers Space
// itself is left to do so.
TEST(FocusChain, SpaceOnAListClicksItsCurrentRow) {
  const struct {
    const char* name;
    bool ownsSpace;
    bool repeat;
    QStringList clicked;
  } cases[] = {
      {"a list", false, false, {"b"}},
      {"a held key's repeat", false, true, {}},
      {"a list that answers Space itself", true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    QStringListModel model({"a", "b", "c"});
    auto* list = new QListView(&window);
    list->setGeometry(0, 0, 200, 200);
    list->setModel(&model);
    list->setProperty(FocusChain::kOwnsSpace, c.ownsSpace);
    QStringList clicked;
    QObject::connect(list, &QAbstractItemView::clicked, [&](const QModelIndex& i) { clicked << i.data().toString(); });
    showActive(window);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(model.index(1, 0));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), c.repeat);
    QApplication::sendEvent(list, &press);
    EXPECT_EQ(clicked, c.clicked);
  }
}

// A dialog's keys reach only buttons that take clicks: with its Cancel switched off, Escape
// dismisses it with its OK; with its main action switched off, Enter takes its Done.
TEST(DialogKeysRules, KeysPassOverButtonsSwitchedOff) {
  QWidget panel;
  TextImageButton* cancel = PanelLook::secondaryButton(&panel, QStringLiteral("Cancel"), QRect(10, 10, 100, 30));
  TextImageButton* ok = PanelLook::secondaryButton(&panel, QStringLiteral("OK"), QRect(120, 10, 100, 30));
  TextImageButton* go = PanelLook::primaryButton(&panel, QStringLiteral("Continue"), QRect(230, 10, 100, 30));
  EXPECT_EQ(DialogKeys::escapeButton(&panel), cancel);
  EXPECT_EQ(DialogKeys::enterButton(&panel), go);
  cancel->setEnabled(false);
  go->setEnabled(false);
  EXPECT_EQ(DialogKeys::escapeButton(&panel), ok);
  EXPECT_EQ(DialogKeys::enterButton(&panel), ok);
  QStringList pressed;
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(cancel), static_cast<QAbstractButton*>(ok),
                             static_cast<QAbstractButton*>(go)})
    QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed << b->text(); });
  // Named by the caller, a switched-off button is still not pressed; the key is left unused.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(DialogKeys::handle(&panel, &escape, cancel, go));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_FALSE(DialogKeys::handle(&panel, &enter, cancel, go));
  EXPECT_TRUE(pressed.isEmpty());
}

// Enter in a panel presses the button that has the keyboard, not the panel's main action. (In the
// program the application's own rule presses a focused button first; the panel's keys hold the
// same rule for a key that reaches them.)
TEST(DialogKeysRules, EnterPressesTheFocusedButtonNotTheMainAction) {
  QWidget panel;
  TextImageButton* cancel = PanelLook::secondaryButton(&panel, QStringLiteral("Cancel"), QRect(10, 10, 100, 30));
  TextImageButton* go = PanelLook::primaryButton(&panel, QStringLiteral("Continue"), QRect(120, 10, 100, 30));
  QStringList pressed;
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(cancel), static_cast<QAbstractButton*>(go)})
    QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed << b->text(); });
  showActive(panel);
  cancel->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), cancel);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_TRUE(DialogKeys::handle(&panel, &enter, cancel, go));
  EXPECT_EQ(pressed, QStringList{"Cancel"});
}

// After a dialog the keyboard is back on the control that opened it, though the work the dialog
// started put that control away meanwhile (the window moved the keyboard on); when the control
// has gone for good, the keyboard goes to the first control of its area, not out of it.
TEST(FocusChain, TheKeyboardGoesBackToTheOpenerAfterADialog) {
  ScopedDialogRunner runner{DialogRunners::nonBlocking};
  for (const bool openerComesBack : {true, false}) {
    SCOPED_TRACE(openerComesBack ? "the opener is back" : "the opener has gone");
    QWidget window;
    QWidget* side = new QWidget(&window);
    side->setGeometry(0, 0, 100, 300);
    button(side, "tool", QRect(10, 10, 80, 30));
    QWidget* screen = new QWidget(&window);
    screen->setGeometry(100, 0, 300, 300);
    QPushButton* first = button(screen, "first", QRect(10, 10, 80, 30));
    QPushButton* opener = button(screen, "opener", QRect(10, 200, 80, 30));
    showActive(window);
    opener->setFocus(Qt::TabFocusReason);
    auto* dialog = new DialogViewController;
    dialog->resize(200, 100);
    PanelLook::secondaryButton(dialog, QStringLiteral("OK"), QRect(10, 10, 100, 30));
    QPointer<StatusAttachedWindow> host = presentDialog(dialog, &window);
    ASSERT_TRUE(host);
    // The work hides the opener; the window hands the keyboard to another control.
    opener->hide();
    window.findChild<QWidget*>("tool")->setFocus(Qt::OtherFocusReason);
    if (openerComesBack) opener->show();
    host->close();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.focusWidget() != window.findChild<QWidget*>("tool"); }))
        << "the keyboard stayed where the window put it";
    EXPECT_EQ(window.focusWidget(), openerComesBack ? opener : first);
  }
}

// Home and End take a list to its first and last row, a table as well as a tree.
TEST(FocusChain, HomeAndEndGoToTheFirstAndLastRowOfEveryList) {
  for (const bool table : {true, false}) {
    SCOPED_TRACE(table ? "a table" : "a tree");
    QWidget window;
    QStandardItemModel model(5, 3);
    QAbstractItemView* list = table ? static_cast<QAbstractItemView*>(new QTableView(&window))
                                    : static_cast<QAbstractItemView*>(new QTreeView(&window));
    list->setGeometry(0, 0, 400, 300);
    list->setModel(&model);
    showActive(window);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(model.index(2, 1));
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 4);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
  }
}
