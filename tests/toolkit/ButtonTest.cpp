/*
 * Checks the program's image-backed buttons and the artwork store behind them. Named SVG artwork
 * must exist, and it must come back pixel-equal to a direct QSvgRenderer drawing, whether rendered
 * on the interface thread, kept, or prefetched on a worker thread. TextImageButton must pick an
 * image and title alpha for each state, refuse clicks, keys and shortcuts while disabled or
 * flagged off, and show a focus ring only when focused. The other button types are checked for
 * geometry, colours and callbacks, and stretched artwork must cover whole widgets at several
 * device pixel ratios. The tests share one setup path, configure, plus the hover helper.
 */
#include "AppStyle.h"
#include "ButtonTitleColor.h"
#include "CustemImageButton.h"
#include "Images.h"
#include "TCImageButton.h"
#include "TextIconImageBtton.h"
#include "TextImageButton.h"
#include "PillCheck.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Four artwork names, in the order setImageFromFileNormalName takes them: normal, press, hover,
// disable.
struct ImageSet {
  const char* normal;
  const char* press;
  const char* hover;
  const char* disable;
};
const ImageSet kSecondary{"btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable"};
const ImageSet kPrimary{"btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable"};
// The main set reuses its press image for hover, which is why the hover case below expects
// "btn_main_press".
const ImageSet kMain{"btn_main", "btn_main_press", "btn_main_press", "btn_main_disable"};

// Every test button starts at 120x32 with its flag on, so it acts until a test turns it off; tests
// that need another size resize it after this call.
void configure(TextImageButton& b, const ImageSet& set, const QString& title, float size) {
  b.resize(120, 32);
  b.setButtonEnabled(true);
  b.setImageFromFileNormalName(set.normal, set.press, set.hover, set.disable);
  b.setTextWithName(title, size);
}

// An enter event sent straight to the widget reaches the hover state without a shown window or a
// real pointer; the three points are the local, window and screen positions.
void hover(QWidget& w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&w, &e);
}

}  // namespace

TEST(Artwork, EveryNamedImageExistsAndAMissingNameIsEmpty) {
  for (const char* name :
       {"btn_pril_normal", "btn_pril_press", "btn_pril_hover", "btn_pril_disable", "btn_secl_normal",
        "btn_secl_press", "btn_secl_hover", "btn_secl_disable", "btn_main", "btn_main_press", "btn_main_disable",
        "checkbox_no", "checkbox_yes", "checkbox_election", "radiobutton_no", "radiobutton_sel", "step",
        "step_loading", "step_ok", "ic_add", "ic_filter@2x", "window-button-all-inactive",
        "window-button-close-active", "window-button-minimize-hover", "window-button-zoom-press"}) {
    EXPECT_TRUE(Images::exists(name)) << name;
    // A non-null pixmap at 16x16 shows that each name also renders, not only that it is listed.
    EXPECT_FALSE(Images::pixmap(name, QSize(16, 16)).isNull()) << name;
  }
  // An unknown name yields an empty pixmap rather than a placeholder.
  EXPECT_TRUE(Images::pixmap("no_such_image").isNull());
}

// What QSvgRenderer draws of the artwork at that size and ratio: what every way to it must give.
static QImage drawnArtwork(const QString& name, const QSize& size, qreal dpr = 1.0) {
  // The reference is sized in device pixels, so 120x120 at ratio 2 gives 240x240; no ratio is set
  // on the image, so comparisons below are over raw pixels.
  QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QSvgRenderer(QStringLiteral(":/images/%1.svg").arg(name)).render(&p, QRectF(QPointF(0, 0), QSizeF(size * dpr)));
  return image;
}

// Both sides are converted to the same premultiplied format, so QImage equality compares pixel
// values and not formats.
static QImage pixels(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

TEST(Artwork, KeptAndPrefetchedPicturesAreTheArtworkAsDrawn) {
  // Rendered on the interface's thread, then handed out again from what was kept.
  const QSize s(24, 24);
  // The first request renders the artwork; the second request below must come from what was kept.
  QPixmap first = Images::pixmap(QStringLiteral("ic_help"), s, 1.0);
  EXPECT_EQ(pixels(first), drawnArtwork("ic_help", s));
  {
    QPainter scribble(&first);  // a caller painting on its copy changes no later copy
    scribble.fillRect(first.rect(), Qt::red);
  }
  // The kept picture still matches the reference after the scribble above, so the store never
  // hands a caller a copy whose painting reaches later callers.
  EXPECT_EQ(pixels(Images::pixmap(QStringLiteral("ic_help"), s, 1.0)), drawnArtwork("ic_help", s));

  // Rendered ahead on a worker thread, at the application's ratio.
  const QSize big(120, 120);
  // Three cases are queued: one with an explicit size, one with an empty size, and one with an
  // unknown name. The test expects the empty size to mean the artwork's own size and the unknown
  // name to leave nothing to hand out.
  Images::prefetch({{QStringLiteral("ic_drop_files"), big},
                    {QStringLiteral("ic_setting"), QSize()},
                    {QStringLiteral("no_such_image"), s}});
  // The prefetch runs on the global pool; waiting for the pool makes the checks below see what the
  // worker rendered.
  QThreadPool::globalInstance()->waitForDone();
  const QPixmap ahead = Images::pixmap(QStringLiteral("ic_drop_files"), big);
  // The pixmap carries the application's ratio: it is 120x120 logically even when its pixels are
  // 240x240 at ratio 2.
  EXPECT_EQ(ahead.deviceIndependentSize(), QSizeF(big));
  EXPECT_EQ(pixels(ahead), drawnArtwork("ic_drop_files", big, qApp->devicePixelRatio()));
  // At the artwork's own size, which is learnt with it.
  const QSize own = QSvgRenderer(QStringLiteral(":/images/ic_setting.svg")).defaultSize();
  EXPECT_EQ(Images::naturalSize(QStringLiteral("ic_setting")), own);
  // With no size given, the picture comes at the natural size learnt from the SVG, rendered at the
  // application's ratio.
  EXPECT_EQ(pixels(Images::pixmap(QStringLiteral("ic_setting"))),
            drawnArtwork("ic_setting", own, qApp->devicePixelRatio()));
  EXPECT_TRUE(Images::pixmap(QStringLiteral("no_such_image"), s).isNull());
}

TEST(TextImageButton, ImageAndTitleAlphaForEachSetAndState) {
  struct Case {
    ImageSet set;
    const char* state;
    const char* image;
    float alpha;
  };
  const Case cases[] = {
      {kSecondary, "normal", "btn_secl_normal", 1.0f},  {kSecondary, "hover", "btn_secl_hover", 1.0f},
      {kSecondary, "pressed", "btn_secl_press", 1.0f},  {kSecondary, "disabled", "btn_secl_disable", 0.3f},
      {kPrimary, "normal", "btn_pril_normal", 1.0f},    {kPrimary, "hover", "btn_pril_hover", 1.0f},
      {kPrimary, "pressed", "btn_pril_press", 0.4f},    {kPrimary, "disabled", "btn_pril_disable", 0.3f},
      {kMain, "normal", "btn_main", 1.0f},              {kMain, "hover", "btn_main_press", 1.0f},
      {kMain, "pressed", "btn_main_press", 0.4f},       {kMain, "flag off", "btn_main_disable", 0.3f},
      // Any other normal image: the title is dimmed at rest.
      {{"checkbox_no", "checkbox_yes", "checkbox_election", "radiobutton_no"}, "normal", "checkbox_no", 0.7f},
      {{"checkbox_no", "checkbox_yes", "checkbox_election", "radiobutton_no"}, "hover", "checkbox_election", 1.0f},
  };
  // Each case builds a fresh button, so no state from an earlier case leaks in.
  for (const Case& c : cases) {
    TextImageButton b;
    configure(b, c.set, "OK", 12);
    const QString state = c.state;
    if (state == "hover") hover(b);
    // The press is not released until the end of the iteration, so look() and the paint both see
    // the pressed state.
    if (state == "pressed") QTest::mousePress(&b, Qt::LeftButton);
    if (state == "disabled") b.setEnabled(false);
    if (state == "flag off") b.setButtonEnabled(false);
    // look() reports the image and alpha without painting; the grab below checks that painting
    // applies the same alpha.
    const TextImageButton::Look look = b.look();
    EXPECT_EQ(look.image, QString(c.image)) << c.set.normal << " " << c.state;
    EXPECT_FLOAT_EQ(look.titleAlpha, c.alpha) << c.set.normal << " " << c.state;
    b.grab();  // paints, which applies the alpha to the label
    const QColor drawn = b.titleLabel()->palette().color(b.titleLabel()->foregroundRole());
    // The title stays white in every state; only its alpha carries the state.
    EXPECT_EQ(drawn.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(drawn.alphaF(), c.alpha, 0.01);
    if (state == "pressed") QTest::mouseRelease(&b, Qt::LeftButton);
  }
}

TEST(TextImageButton, LeavingClearsHoverAndADisabledButtonTakesNoHover) {
  TextImageButton b;
  configure(b, kSecondary, "OK", 12);
  hover(b);
  EXPECT_EQ(b.state(), TextImageButton::State::Hover);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&b, &leave);
  EXPECT_EQ(b.state(), TextImageButton::State::Normal);
  b.setEnabled(false);
  hover(b);
  // After leaving, the button is back to Normal; once disabled, the enter event must not take
  // effect, as read through isFocus.
  EXPECT_FALSE(b.isFocus());
}

TEST(TextImageButton, DisabledOrFlagOffNeverActs) {
  // The two ways of turning a button off must behave alike: the flag, and QWidget's enabled state.
  // Both read as State::Disabled.
  for (const bool flagOff : {true, false}) {
    TextImageButton b;
    configure(b, kPrimary, "Uninstall", 12);
    b.setShortcut(QKeySequence(Qt::Key_Return));
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    if (flagOff) {
      b.setButtonEnabled(false);
    } else {
      b.setEnabled(false);
    }
    QTest::mouseClick(&b, Qt::LeftButton);
    // The click was not tracked as a press at all.
    EXPECT_FALSE(b.isTracking());
    QTest::keyClick(&b, Qt::Key_Space);
    // The shortcut event is sent directly, with id 0, so it reaches the button as a fired Return
    // shortcut would, without a shown window.
    QShortcutEvent shortcut(QKeySequence(Qt::Key_Return), 0);
    QCoreApplication::sendEvent(&b, &shortcut);
    EXPECT_EQ(clicked.count(), 0) << (flagOff ? "flag off" : "disabled");
    EXPECT_EQ(b.state(), TextImageButton::State::Disabled);
    // Turned back on, the same inputs act.
    b.setButtonEnabled(true);
    b.setEnabled(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::keyClick(&b, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
  }
}

// A button that does not act still lets the keyboard focus move on past it.
TEST(TextImageButton, FlagOffLetsTabThrough) {
  QWidget panel;
  auto* off = new TextImageButton(&panel);
  configure(*off, kSecondary, "Cancel", 12);
  off->setButtonEnabled(false);
  auto* next = new TextImageButton(&panel);
  configure(*next, kPrimary, "OK", 12);
  next->move(0, 40);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  off->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(off->hasFocus());
  // A flagged-off button still takes and passes keyboard focus both ways, so it never traps Tab.
  QTest::keyClick(off, Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
  QTest::keyClick(next, Qt::Key_Backtab);
  EXPECT_TRUE(off->hasFocus());
}

TEST(TextImageButton, TitleFontAndLabelHeight) {
  struct Case {
    ImageSet set;
    float size;
    bool regular;
    int labelHeight;
  };
  // Weight and label height follow the set and the size. Secondary at 12 or 14 is Light, while
  // secondary 16, primary 12 and main 16 are Normal. The label is 15 high at size 12 and 18 at
  // sizes 14 and 16.
  const Case cases[] = {
      {kSecondary, 12, false, 15}, {kSecondary, 16, true, 18}, {kSecondary, 14, false, 18},
      {kPrimary, 12, true, 15},    {kMain, 16, true, 18},
  };
  for (const Case& c : cases) {
    TextImageButton b;
    configure(b, c.set, "Erase Now", c.size);
    const QFont f = b.titleLabel()->font();
    EXPECT_EQ(f.weight(), c.regular ? QFont::Normal : QFont::Light) << c.set.normal << " " << c.size;
    EXPECT_EQ(f.pixelSize(), static_cast<int>(c.size));
    EXPECT_EQ(b.titleLabel()->height(), c.labelHeight);
    EXPECT_EQ(b.titleLabel()->textFormat(), Qt::PlainText);
  }
  // A second title with another size changes the text only.
  TextImageButton b;
  configure(b, kSecondary, "Cancel", 12);
  // The second call changes only the text. The font stays at 12 pixels and the label at 15 high,
  // and plain text keeps the markup literal.
  b.setTextWithName("<b>Stop</b>", 16);
  EXPECT_EQ(b.titleLabel()->text(), "<b>Stop</b>");
  EXPECT_EQ(b.titleLabel()->font().pixelSize(), 12);
  EXPECT_EQ(b.titleLabel()->height(), 15);
}

TEST(TCImageButton, PaintsTheLowerLeftPartAtTheNormalImageSize) {
  TCImageButton b;
  b.resize(40, 40);
  // A 12-point normal image and a far larger pressed image.
  b.setImageFromFileNormalName("window-button-close-active", "btn_secl_press", "window-button-close-hover",
                               "window-button-all-inactive");
  // The image sits in the lower-left corner at the normal image's 12x12 size: y = 40 - 12 = 28.
  EXPECT_EQ(b.dstRect(), QRect(0, 28, 12, 12));
  // The press point (5,34) falls inside the 0..11 by 28..39 image rectangle.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 34));
  QImage pressed(b.size(), QImage::Format_ARGB32_Premultiplied);
  pressed.fill(Qt::transparent);
  // Rendering onto a transparent image with only DrawChildren leaves every unpainted pixel at
  // alpha 0.
  b.render(&pressed, QPoint(), QRegion(), QWidget::DrawChildren);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 34));
  // The pressed image is drawn inside the 12x12 corner (6,34), not to its right (20,34) or above
  // it (6,20), even though its own artwork is far larger.
  EXPECT_GT(qAlpha(pressed.pixel(6, 34)), 0);
  EXPECT_EQ(qAlpha(pressed.pixel(20, 34)), 0);
  EXPECT_EQ(qAlpha(pressed.pixel(6, 20)), 0);
}

TEST(TCImageButton, TellsItsDelegateAfterAClick) {
  struct D : TCImageButtonDelegate {
    int calls = 0;
    void moushDownInButton(QMouseEvent*) override { ++calls; }
  } d;
  TCImageButton b;
  b.resize(24, 24);
  b.setImageFromFileNormalName("ic_add", "ic_add", "ic_add", "ic_add");
  b.setDelegate(&d);
  QSignalSpy clicked(&b, &QAbstractButton::clicked);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(d.calls, 1);
  // With the flag off, a click reaches neither the clicked signal nor the delegate, so the count
  // stays at one.
  b.setButtonEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(d.calls, 1);
}

TEST(TextIconImageBtton, TitleAlphaAndAddIcon) {
  TextIconImageBtton b;
  b.resize(120, 30);
  b.setImageFromFileNormalName("btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable");
  b.setTextWithName("Add", 12);
  // Unlike TextImageButton, this button dims its title while it acts (0.7) and shows it fully
  // (1.0) with the flag off.
  EXPECT_FLOAT_EQ(b.titleAlpha(), 0.7f);
  b.setButtonEnabled(false);
  EXPECT_FLOAT_EQ(b.titleAlpha(), 1.0f);
  // The label is 16 high and sits 2 above the bottom: y = 30 - 2 - 16 = 12, width = 120 - 15 =
  // 105.
  EXPECT_EQ(b.titleLabel()->geometry(), QRect(15, 30 - 2 - 16, 105, 16));
}

TEST(CustemImageButton, SchemesStatesAndAction) {
  using S = CustemImageButton::State;
  EXPECT_EQ(CustemImageButton::fillColor(0, S::Normal), QColor::fromRgbF(127 / 255.f, 207 / 255.f, 220 / 255.f, 1));
  EXPECT_EQ(CustemImageButton::fillColor(1, S::Pressed), QColor::fromRgbF(99 / 255.f, 109 / 255.f, 139 / 255.f, 1));
  EXPECT_NEAR(CustemImageButton::fillColor(3, S::Disabled).alphaF(), 0.8, 0.01);
  // An index past the known schemes gives an invalid colour rather than a fallback.
  EXPECT_FALSE(CustemImageButton::fillColor(6, S::Normal).isValid());
  // An empty string measures 0 wide whatever the font and box.
  EXPECT_EQ(CustemImageButton::getStringWidthWith(QString(), QFont(), QSizeF(100, 20)), 0.0f);

  CustemImageButton b;
  b.resize(100, 30);
  int runs = 0;
  b.setButtonAction([&] { ++runs; });
  b.setTextWithName("Go", QFont(), 1, "go");
  // Setting the title does not enable the button, so the first click runs no action.
  EXPECT_EQ(b.state(), S::Disabled);  // not enabled until asked
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(runs, 0);
  b.setButtonEnabled(true);
  EXPECT_EQ(b.state(), S::Hover);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
}

TEST(ButtonTitleColor, AnswersWhiteWhateverWasSet) {
  QPushButton b("x");
  ButtonTitleColor::setTitleTextColor(&b, Qt::red);
  // The setter does reach the palette, yet the getter answers white regardless of what was set.
  EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(Qt::red));
  EXPECT_EQ(ButtonTitleColor::titleTextColor(&b), QColor(Qt::white));
}

namespace {
// A widget that paints one framed image over its whole rectangle, as the drop frames do.
class FramePainter : public QWidget {
 public:
  explicit FramePainter(const QString& name) : name_(name) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The whole widget rectangle is handed over, so the frame's artwork must be stretched to fill
    // it.
    drawStretchedImage(p, rect(), name_);
  }

 private:
  QString name_;
};
}  // namespace

// On a high-density screen the artwork is rendered at the screen's ratio; the buttons and the
// dashed drop frames must still be drawn whole, not only their top-left part.
TEST(StretchedImage, ButtonsAndFramesCoverTheirWholeRectangleAtEveryRatio) {
  // The checks run over three ratios, three sets and three sizes, plus a disabled button and four
  // drop frames. An empty report from PillCheck::gaps counts as a pass.
  for (qreal dpr : {1.0, 1.5, 2.0}) {
    for (const ImageSet& set : {kSecondary, kPrimary, kMain}) {
      for (const QSize size : {QSize(110, 32), QSize(180, 46), QSize(60, 26)}) {
        TextImageButton b;
        configure(b, set, QStringLiteral("Continue"), 12);
        b.resize(size);
        EXPECT_EQ(PillCheck::gaps(&b, dpr), "") << set.normal << " " << size.width() << "x" << size.height()
                                                << " at " << dpr;
      }
    }
    TextImageButton off;
    configure(off, kPrimary, QStringLiteral("Uninstall"), 12);
    off.setEnabled(false);
    EXPECT_EQ(PillCheck::gaps(&off, dpr), "") << "disabled at " << dpr;
    for (const char* frame : {"source", "source_hover", "source_sel", "source_error"}) {
      FramePainter f{QString::fromLatin1(frame)};
      f.resize(272, 190);
      EXPECT_EQ(PillCheck::gaps(&f, dpr), "") << frame << " at " << dpr;
    }
  }
}

// At its artwork's own size a button shows the artwork as rendered for the ratio, pixel for
// pixel: nothing is drawn at a lower resolution and scaled up.
TEST(StretchedImage, AtNaturalSizeTheButtonIsTheArtworkAtFullResolution) {
  for (qreal dpr : {1.0, 2.0}) {
    TextImageButton b;
    configure(b, kSecondary, QString(), 12);
    // At the artwork's natural size there is no stretching, so the shown button and the artwork
    // should match pixel for pixel.
    b.resize(Images::naturalSize(QStringLiteral("btn_secl_normal")));
    const QImage shown = PillCheck::renderAlone(&b, dpr);
    QImage art(shown.size(), QImage::Format_ARGB32_Premultiplied);
    // The reference uses the same ratio as the render, with the artwork's own pixmap drawn at the
    // origin over transparency.
    art.setDevicePixelRatio(dpr);
    art.fill(Qt::transparent);
    {
      QPainter p(&art);
      p.drawPixmap(0, 0, Images::pixmap(QStringLiteral("btn_secl_normal"), b.size(), dpr));
    }
    // The largest channel difference over all pixels may be up to 3, which allows for rounding
    // only.
    int worst = 0;
    for (int y = 0; y < art.height(); ++y)
      for (int x = 0; x < art.width(); ++x) {
        const QRgb a = art.pixel(x, y), s = shown.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(s)), std::abs(qGreen(a) - qGreen(s)),
                          std::abs(qBlue(a) - qBlue(s)), std::abs(qAlpha(a) - qAlpha(s))});
      }
    EXPECT_LE(worst, 3) << "at " << dpr;
  }
}

// A button reached with Tab shows the focus ring in the program's look; one without the focus
// shows none.
TEST(TextImageButton, TheFocusedButtonShowsTheFocusRing) {
  QWidget window;
  window.resize(300, 100);
  auto* a = new TextImageButton(&window);
  auto* b = new TextImageButton(&window);
  for (TextImageButton* x : {a, b}) configure(*x, kSecondary, QStringLiteral("OK"), 12);
  b->move(140, 0);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The window is made active so that the setFocus below gives real focus even where the platform
  // does not activate the window by itself.
  QApplication::setActiveWindow(&window);
  a->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(a->hasFocus());
  // This counts pixels within 12 of the ring colour in each of red, green and blue.
  const auto ringPixels = [](TextImageButton* x) {
    const QImage img = PillCheck::renderAlone(x, 1);
    const QColor ring = AppStyle::focusRing();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int px = 0; px < img.width(); ++px) {
        const QColor c = QColor::fromRgba(img.pixel(px, y));
        n += std::abs(c.red() - ring.red()) < 12 && std::abs(c.green() - ring.green()) < 12 &&
             std::abs(c.blue() - ring.blue()) < 12;
      }
    return n;
  };
  // For a 120-wide button the focused one needs more than 2 * (120 - 32) = 176 ring-coloured
  // pixels; the unfocused one needs none.
  EXPECT_GT(ringPixels(a), 2 * (a->width() - 32));
  EXPECT_EQ(ringPixels(b), 0);
  // After Tab moves focus to b, the ring moves with it.
  QTest::keyClick(a, Qt::Key_Tab);
  EXPECT_TRUE(b->hasFocus());
  EXPECT_EQ(ringPixels(a), 0);
  EXPECT_GT(ringPixels(b), 2 * (b->width() - 32));
}
