// What a window's first frame is made from ahead of time: its words drawn on a worker, its artwork
// rendered on a worker, and its focused control's ring drawn before the display makes it active.
#include "AppStyle.h"
#include "Images.h"
#include "PrerenderedText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QSemaphore>
#include <QSvgRenderer>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// The largest difference of any colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

QLabel* label(QWidget* parent, const QString& text, const QRect& frame, Qt::Alignment align,
              const QColor& color = Qt::white) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(frame);
  l->setAlignment(align);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

// A control that paints itself and takes the keyboard, as the sidebar's tools do.
class SelfPainted : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 40, 57)); }
};

// Every thread of the global pool kept busy until release(), as when a machine's workers are all
// taken; release() waits for them to finish.
class HeldPool {
 public:
  HeldPool() : workers_(QThreadPool::globalInstance()->maxThreadCount()) {
    for (int i = 0; i < workers_; ++i)
      QThreadPool::globalInstance()->start([this] {
        busy_.release();
        gate_.acquire();
      });
  }
  ~HeldPool() { release(); }
  bool allBusy() { return busy_.tryAcquire(workers_, 10000); }
  void release() {
    if (released_) return;
    released_ = true;
    gate_.release(workers_);
    QThreadPool::globalInstance()->waitForDone();
  }

 private:
  const int workers_;
  QSemaphore gate_;
  QSemaphore busy_;
  bool released_ = false;
};

int ringPixels(QWidget& w) {
  const QImage img = shot(w);
  const QColor ring = AppStyle::focusRing();
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += std::abs(c.red() - ring.red()) < 12 && std::abs(c.green() - ring.green()) < 12 &&
           std::abs(c.blue() - ring.blue()) < 12;
    }
  return n;
}

}  // namespace

// The words of the labels and text-only tool buttons that show with a window are drawn from
// pictures made on a worker, and those give what drawing them in place gives: plain, wrapped,
// right-aligned, right-to-left and disabled labels, and a tool button. A label whose colour changed
// after its picture was made, one that is hidden, and rich text are drawn in place as before.
TEST(PrerenderedText, AWindowsWordsComeFromPicturesThatMatchDrawingThem) {
  QWidget window;
  window.resize(360, 260);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, QColor(29, 29, 42));
  window.setPalette(pal);
  window.setAutoFillBackground(true);
  QFont big = window.font();
  big.setPixelSize(20);
  label(&window, QStringLiteral("Erase Files"), QRect(10, 10, 200, 28), Qt::AlignLeft | Qt::AlignVCenter)
      ->setFont(big);
  QLabel* wrapped = label(&window, QStringLiteral("Or click Add to choose them. Erased items can never be recovered."),
                          QRect(10, 40, 160, 60), Qt::AlignLeft | Qt::AlignTop, QColor(114, 118, 135));
  wrapped->setWordWrap(true);
  label(&window, QStringLiteral("Add"), QRect(180, 40, 170, 20), Qt::AlignRight | Qt::AlignVCenter);
  label(&window, QStringLiteral("\u05DE\u05D7\u05E7 \u05E7\u05D1\u05E6\u05D9\u05DD"), QRect(180, 64, 170, 20),
        Qt::AlignLeft | Qt::AlignVCenter);
  label(&window, QStringLiteral("Disk Tool"), QRect(10, 110, 120, 20), Qt::AlignLeft | Qt::AlignVCenter)
      ->setEnabled(false);
  auto* menu = new QToolButton(&window);
  menu->setGeometry(300, 110, 28, 24);
  menu->setText(QStringLiteral("\u2261"));
  menu->setAutoRaise(true);
  QLabel* recoloured = label(&window, QStringLiteral("Disk Copy"), QRect(10, 140, 120, 20), Qt::AlignLeft);
  QLabel* hidden = label(&window, QStringLiteral("Uninstaller"), QRect(10, 170, 120, 20), Qt::AlignLeft);
  hidden->hide();
  auto* rich = new QLabel(QStringLiteral("<b>Browser</b> Cleaner"), &window);
  rich->setGeometry(10, 200, 200, 20);

  const QImage drawnInPlace = shot(window);
  int before = PrerenderedText::drawnFromPictures();
  PrerenderedText::prepare(&window);
  QThreadPool::globalInstance()->waitForDone();
  const QImage fromPictures = shot(window);
  // Three plain labels, the wrapped, the right-to-left and the disabled one, and the button.
  EXPECT_EQ(PrerenderedText::drawnFromPictures() - before, 7);
  EXPECT_LE(largestDifference(fromPictures, drawnInPlace), 1);

  QPalette blue = recoloured->palette();
  blue.setColor(QPalette::WindowText, QColor(86, 149, 251));
  recoloured->setPalette(blue);
  hidden->show();
  before = PrerenderedText::drawnFromPictures();
  const QImage changed = shot(window);
  EXPECT_EQ(PrerenderedText::drawnFromPictures() - before, 6);
  int bluish = 0;
  for (int y = 140; y < 160; ++y)
    for (int x = 10; x < 130; ++x) bluish += changed.pixelColor(x, y).blue() > 150 && changed.pixelColor(x, y).red() < 120;
  EXPECT_GT(bluish, 20);
}

// With every worker busy, a prepared window's words are drawn in place rather than waited for;
// once a worker has drawn them, the pictures are used.
TEST(PrerenderedText, WordsNoWorkerHasStartedOnAreDrawnInPlace) {
  QWidget window;
  window.resize(200, 40);
  label(&window, QStringLiteral("Duplicate Finder"), QRect(10, 10, 180, 20), Qt::AlignLeft | Qt::AlignVCenter);
  HeldPool held;
  ASSERT_TRUE(held.allBusy());
  PrerenderedText::prepare(&window);
  int before = PrerenderedText::drawnFromPictures();
  const QImage inPlace = shot(window);
  EXPECT_EQ(PrerenderedText::drawnFromPictures(), before);
  held.release();
  before = PrerenderedText::drawnFromPictures();
  EXPECT_LE(largestDifference(shot(window), inPlace), 1);
  EXPECT_EQ(PrerenderedText::drawnFromPictures() - before, 1);
}

// A worker started ahead sets the faces up, then draws the words handed to it; one told there are
// no words ends at once, one that is told nothing gives up after its wait, and words prepared after
// that get a worker of their own.
TEST(PrerenderedText, AWorkerStartedAheadDrawsTheWordsHandedToIt) {
  QWidget window;
  window.resize(200, 70);
  label(&window, QStringLiteral("Browser Cleaner"), QRect(10, 10, 180, 20), Qt::AlignLeft | Qt::AlignVCenter);
  const QImage inPlace = shot(window);

  PrerenderedText::warmUp({window.font()});
  PrerenderedText::prepare(&window);
  QThreadPool::globalInstance()->waitForDone();
  int before = PrerenderedText::drawnFromPictures();
  EXPECT_LE(largestDifference(shot(window), inPlace), 1);
  EXPECT_EQ(PrerenderedText::drawnFromPictures() - before, 1);

  QWidget wordless;
  QElapsedTimer waited;
  waited.start();
  PrerenderedText::warmUp({window.font()});
  PrerenderedText::prepare(&wordless);
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_LT(waited.elapsed(), 1500);

  label(&window, QStringLiteral("Disk Format"), QRect(10, 40, 180, 20), Qt::AlignLeft | Qt::AlignVCenter);
  const QImage twoInPlace = shot(window);
  waited.restart();
  PrerenderedText::warmUp({window.font()});
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_GE(waited.elapsed(), 1500);
  PrerenderedText::prepare(&window);
  QThreadPool::globalInstance()->waitForDone();
  before = PrerenderedText::drawnFromPictures();
  EXPECT_LE(largestDifference(shot(window), twoInPlace), 1);
  EXPECT_EQ(PrerenderedText::drawnFromPictures() - before, 2);
}

// A focused control of a window that has asked for the keyboard shows its ring before the display
// has made the window active; a window that is not made active loses it after the wait, and one
// that is keeps it.
TEST(FocusRing, DrawnBeforeActivationAndTakenAwayWhenNoneComes) {
  for (const bool activated : {false, true}) {
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QWidget window;
    window.resize(200, 100);
    auto* tool = new SelfPainted(&window);
    tool->setGeometry(10, 10, 166, 28);
    tool->setFocusPolicy(Qt::TabFocus);
    auto* other = new SelfPainted(&window);
    other->setGeometry(10, 50, 166, 28);
    other->setFocusPolicy(Qt::TabFocus);
    tool->setFocus(Qt::OtherFocusReason);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Another window keeps the keyboard, as when the display has not answered yet.
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_FALSE(window.isActiveWindow()) << activated;
    AppStyle::drawRingBeforeActivation(&window);
    EXPECT_GT(ringPixels(*tool), 2 * (tool->width() - 16)) << activated;
    EXPECT_EQ(ringPixels(*other), 0) << activated;
    if (activated) QApplication::setActiveWindow(&window);
    QTest::qWait(AppStyle::kActivationWaitMs + 200);
    if (activated) {
      EXPECT_TRUE(tool->hasFocus());
      EXPECT_GT(ringPixels(*tool), 2 * (tool->width() - 16));
    } else {
      EXPECT_EQ(ringPixels(*tool), 0);
    }
  }
}

// Artwork queued for a worker that has not started on it yet is rendered by the interface's
// thread itself rather than waited for; the worker then passes it over.
TEST(Artwork, APictureTheWorkerHasNotReachedIsRenderedWithoutWaiting) {
  HeldPool held;
  ASSERT_TRUE(held.allBusy());
  const QSize size(48, 48);
  Images::prefetch({{QStringLiteral("ic_duplicate"), size}});
  const QPixmap pm = Images::pixmap(QStringLiteral("ic_duplicate"), size);
  held.release();
  ASSERT_FALSE(pm.isNull());
  QImage drawn(QSize(int(std::ceil(size.width() * qApp->devicePixelRatio())),
                     int(std::ceil(size.height() * qApp->devicePixelRatio()))),
               QImage::Format_ARGB32_Premultiplied);
  drawn.setDevicePixelRatio(qApp->devicePixelRatio());
  drawn.fill(Qt::transparent);
  {
    QPainter p(&drawn);
    QSvgRenderer(QStringLiteral(":/images/ic_duplicate.svg")).render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  EXPECT_EQ(pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
}

#include "FirstFrameTest.moc"
