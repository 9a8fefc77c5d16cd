#include "AppStyle.h"
#include "DarkCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

bool isDark(QWidget& w) { return !AppStyle::isLight(DarkCheck::dominantColor(w.grab().toImage())); }

QWidget* visibleTopLevel(const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits(className)) return w;
  return nullptr;
}

}  // namespace

TEST(AppStyle, StockWidgetsThatNoScreenStylesAreDark) {
  QWidget window;
  window.resize(400, 300);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLineEdit(QStringLiteral("text")));
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("ExFAT"), QStringLiteral("MS-DOS (FAT)")});
  layout->addWidget(combo);
  layout->addWidget(new QPushButton(QStringLiteral("OK")));
  layout->addWidget(new QCheckBox(QStringLiteral("Tick")));
  layout->addWidget(new QSpinBox);
  layout->addWidget(new QPlainTextEdit);
  auto* tree = new QTreeView;
  auto* model = new QStandardItemModel(200, 2, tree);
  tree->setModel(model);
  layout->addWidget(tree);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(tree->verticalScrollBar()->isVisible());

  EXPECT_EQ(DarkCheck::lightWidgets(&window), "");
  EXPECT_TRUE(isDark(window));
  EXPECT_TRUE(isDark(*tree->verticalScrollBar()));

  combo->showPopup();
  QWidget* popup = combo->view()->window();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(DarkCheck::lightWidgets(popup), "");
  EXPECT_TRUE(isDark(*popup));
  combo->hidePopup();
}

TEST(AppStyle, MenusAndToolTipsDrawDark) {
  QWidget window;
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QMenu menu(&window);
  menu.addAction(QStringLiteral("About ZQ Orvelle"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("Quit ZQ Orvelle"))->setEnabled(false);
  menu.popup(window.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(menu.isVisible());
  EXPECT_EQ(DarkCheck::lightWidgets(&menu), "");
  EXPECT_TRUE(isDark(menu));
  menu.hide();

  QToolTip::showText(window.mapToGlobal(QPoint(20, 20)), QStringLiteral("/home/user/a long name.txt"), &window);
  QWidget* tip = visibleTopLevel("QTipLabel");
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(DarkCheck::lightWidgets(tip), "");
  EXPECT_TRUE(isDark(*tip));
  QToolTip::hideText();
}

// Qt's own dialog, never the platform's, so that it follows the program's look.
TEST(AppStyle, FileDialogIsQtsOwnAndDark) {
  EXPECT_TRUE(QApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
  QFileDialog dialog(nullptr, QStringLiteral("Export"), QDir::tempPath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(DarkCheck::lightWidgets(&dialog), "");
  EXPECT_TRUE(isDark(dialog));
}

TEST(AppStyle, PopupsStayInsideTheirWindow) {
  const QRect area(100, 100, 720, 600);
  struct Case {
    QRect popup, expected;
  } cases[] = {
      {{200, 200, 100, 50}, {200, 200, 100, 50}},  // already inside
      {{780, 120, 200, 80}, {620, 120, 200, 80}},  // past the right edge
      {{300, 680, 100, 90}, {300, 610, 100, 90}},  // past the bottom
      {{40, 60, 100, 90}, {100, 100, 100, 90}},    // above and left
      {{500, 500, 900, 700}, {100, 100, 900, 700}},  // larger than the area: top-left kept inside
  };
  for (const Case& c : cases) EXPECT_EQ(AppStyle::keptInside(c.popup, area), c.expected) << c.popup.x();

  QWidget window;
  window.setGeometry(50, 50, 400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QMenu menu(&window);
  menu.addAction(QStringLiteral("Before You Sell or Give Away Your Computer"));
  menu.popup(window.mapToGlobal(QPoint(390, 10)));
  ASSERT_TRUE(menu.isVisible());
  EXPECT_TRUE(window.geometry().contains(menu.geometry())) << menu.geometry().x() << "," << menu.geometry().width();
}

// The scroll bars take the overlay scroller's look: no arrow buttons, the knob over the whole
// track, proportional to the page.
TEST(AppStyle, ScrollBarIsAThinKnobWithoutArrows) {
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 300);
  bar.setPageStep(100);
  bar.resize(bar.sizeHint().width(), 400);
  EXPECT_EQ(bar.sizeHint().width(), 10);
  QStyleOptionSlider opt;
  opt.initFrom(&bar);
  opt.orientation = Qt::Vertical;
  opt.minimum = 0;
  opt.maximum = 300;
  opt.pageStep = 100;
  opt.sliderPosition = 300;
  opt.rect = QRect(0, 0, 10, 400);
  QStyle* s = bar.style();
  EXPECT_TRUE(s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
  EXPECT_TRUE(s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSubLine, &bar).isEmpty());
  EXPECT_EQ(s->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar), QRect(0, 300, 10, 100));
  EXPECT_EQ(s->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, QPoint(5, 350), &bar), QStyle::SC_ScrollBarSlider);
  EXPECT_EQ(s->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, QPoint(5, 10), &bar), QStyle::SC_ScrollBarSubPage);
}

// The application sets its style sheet only once something has been painted: until then no menu
// or tool tip can show, and every widget made before the sheet is polished through it again.
TEST(AppStyle, LaterSheetFollowsTheFirstPaint) {
  const QString sheet = qApp->styleSheet();
  ASSERT_FALSE(sheet.isEmpty());
  qApp->setStyleSheet(QString());
  AppStyle::install(*qApp, AppStyle::Sheet::Later);
  QWidget window;
  window.resize(200, 100);
  QCoreApplication::processEvents();
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !qApp->styleSheet().isEmpty(); }));
  EXPECT_EQ(qApp->styleSheet(), sheet);
}

// A window drawn before it is active gets the sheet only once it paints while active (the redraw
// its activation brings), so that the sheet never holds that frame back; a window that stays
// inactive gets it a little later anyway.
TEST(AppStyle, LaterSheetWaitsForAPaintInTheActiveWindow) {
  for (const bool activated : {true, false}) {
    const QString sheet = qApp->styleSheet();
    ASSERT_FALSE(sheet.isEmpty());
    qApp->setStyleSheet(QString());
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    AppStyle::install(*qApp, AppStyle::Sheet::Later);
    QWidget window;
    window.resize(200, 100);
    // Seen before the sheet's own filter: at the window's first paint, another window is active,
    // whose own paints are kept from the sheet's filter.
    struct TakeActivation : QObject {
      QWidget* elsewhere = nullptr;
      int paints = 0;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        if (static_cast<QWidget*>(watched)->window() == elsewhere) return true;
        if (paints++ == 0) {
          elsewhere->activateWindow();
          QApplication::setActiveWindow(elsewhere);
        }
        return false;
      }
    } take;
    take.elsewhere = &elsewhere;
    qApp->installEventFilter(&take);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return take.paints > 0; })) << activated;
    qApp->removeEventFilter(&take);
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << activated;
    if (activated) {
      window.activateWindow();
      ASSERT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }));
      // Its next paint brings the sheet within a few turns of the event loop, before the wait.
      window.update();
      for (int turn = 0; turn < 10 && qApp->styleSheet().isEmpty(); ++turn) QCoreApplication::processEvents();
      EXPECT_FALSE(qApp->styleSheet().isEmpty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !qApp->styleSheet().isEmpty(); })) << activated;
    EXPECT_EQ(qApp->styleSheet(), sheet);
  }
}

namespace {
double relativeLuminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// The focus ring stands out at least 3:1 from the control it marks and from the screen around it,
// on every colour a button of the program has: the blue main buttons in each state, the dark ones.
TEST(AppStyle, TheFocusRingStandsOutOnEveryButtonColour) {
  const char* const fills[] = {"#4d7cff", "#5b88ff", "#3f6cf0", "#5a87fe", "#6a92ff", "#3458c8", "#3a63d6",
                               "#232333", "#282839", "#33344a", "#2c2d42", "#1b1b27", "#2b2b35", "#1d1d2a"};
  const QColor around = AppStyle::background();
  for (const char* name : fills) {
    SCOPED_TRACE(name);
    const QColor fill(QString::fromLatin1(name));
    QImage shot(80, 48, QImage::Format_RGB32);
    shot.fill(around);
    const QRect control(10, 10, 60, 28);
    {
      QPainter p(&shot);
      p.fillRect(control, fill);
      AppStyle::drawFocusRing(&p, QRectF(control), 4);
    }
    // Across the ring at the middle of the left edge: its best contrast with each side.
    double withControl = 0, withAround = 0;
    for (int x = control.left(); x < control.left() + 8; ++x) {
      const QColor c = shot.pixelColor(x, control.center().y());
      withControl = std::max(withControl, contrast(c, fill));
      withAround = std::max(withAround, contrast(c, around));
    }
    EXPECT_GE(withControl, 3.0);
    EXPECT_GE(withAround, 3.0);
  }
}
