#include "AppStyle.h"

#include "Color.h"
#include "FocusChain.h"
#include "PrerenderedText.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace AppStyle {

QColor background() { return getColor(29, 29, 42, 1); }
QColor deepBackground() { return getColor(25, 25, 38, 1); }
QColor raised() { return getColor(40, 40, 57, 1); }
QColor border() { return getColor(54, 55, 72, 1); }
QColor knob() { return getColor(76, 78, 104, 1); }
QColor accent() { return getColor(51, 98, 229, 1); }
QColor text() { return getColor(255, 255, 255, 1); }
QColor secondaryText() { return getColor(114, 118, 135, 1); }
QColor focusRing() { return getColor(120, 158, 255, 1); }

void drawFocusRing(QPainter* painter, const QRectF& rect, qreal radius) {
  if (!painter || rect.width() < 8 || rect.height() < 8) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setBrush(Qt::NoBrush);
  // A light line between two dark ones: the light one stands out from the dark screens around a
  // control, the dark ones from a control's own colour, the blue of a main button included.
  const QRectF r = rect.adjusted(2, 2, -2, -2);
  const qreal rr = std::min(radius, std::min(r.width(), r.height()) / 2);
  painter->setPen(QPen(QColor(0, 0, 0), 4));
  painter->drawRoundedRect(r, rr, rr);
  painter->setPen(QPen(focusRing(), 2));
  painter->drawRoundedRect(r, rr, rr);
  painter->restore();
}

bool isLight(const QColor& color) {
  // A translucent colour is judged as it shows over the interface's background.
  const QColor under = background();
  const double a = color.alphaF();
  const QColor seen = QColor::fromRgbF(color.redF() * a + under.redF() * (1 - a),
                                       color.greenF() * a + under.greenF() * (1 - a),
                                       color.blueF() * a + under.blueF() * (1 - a));
  return seen.lightness() > 140;
}

QPalette palette() {
  QPalette p;
  const QColor disabledText = getColor(85, 87, 102, 1);
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = g == QPalette::Disabled;
    p.setColor(g, QPalette::Window, background());
    p.setColor(g, QPalette::WindowText, off ? disabledText : text());
    p.setColor(g, QPalette::Base, deepBackground());
    p.setColor(g, QPalette::AlternateBase, getColor(33, 33, 48, 1));
    p.setColor(g, QPalette::Text, off ? disabledText : text());
    p.setColor(g, QPalette::PlaceholderText, secondaryText());
    p.setColor(g, QPalette::Button, raised());
    p.setColor(g, QPalette::ButtonText, off ? disabledText : text());
    p.setColor(g, QPalette::BrightText, text());
    p.setColor(g, QPalette::ToolTipBase, raised());
    p.setColor(g, QPalette::ToolTipText, text());
    p.setColor(g, QPalette::Highlight, off ? border() : accent());
    p.setColor(g, QPalette::HighlightedText, text());
    p.setColor(g, QPalette::Link, getColor(86, 149, 251, 1));
    p.setColor(g, QPalette::LinkVisited, getColor(86, 149, 251, 1));
    // Fusion builds bevels and frames from these: kept in the dark range so that no edge glows.
    p.setColor(g, QPalette::Light, getColor(61, 62, 82, 1));
    p.setColor(g, QPalette::Midlight, getColor(48, 49, 66, 1));
    p.setColor(g, QPalette::Mid, border());
    p.setColor(g, QPalette::Dark, getColor(20, 20, 30, 1));
    p.setColor(g, QPalette::Shadow, getColor(0, 0, 0, 1));
  }
  return p;
}

QRect keptInside(const QRect& popup, const QRect& area) {
  QRect r = popup;
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

namespace {

// Fusion draws everything from the palette; on top of it the scroll bars take the overlay
// scroller's look (a thin rounded knob, no arrows) so that long lists read alike everywhere.
class OrvelleStyle : public QProxyStyle {
 public:
  OrvelleStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 300;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ScrollBarExtent) return 10;
    if (metric == PM_ScrollBarSliderMin) return 24;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* option, SubControl sc,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (cc != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(cc, option, sc, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int knobLength = length;
    if (range > 0)
      knobLength = int(qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep));
    knobLength = std::clamp(knobLength, std::min(length, pixelMetric(PM_ScrollBarSliderMin, option, widget)), length);
    const int at = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - knobLength,
                                           bar->upsideDown);
    const auto span = [&](int from, int len) {
      return horizontal ? QRect(r.x() + from, r.y(), len, r.height()) : QRect(r.x(), r.y() + from, r.width(), len);
    };
    switch (sc) {
      case SC_ScrollBarGroove: return r;
      case SC_ScrollBarSlider: return span(at, knobLength);
      case SC_ScrollBarSubPage: return span(0, at);
      case SC_ScrollBarAddPage: return span(at + knobLength, length - at - knobLength);
      default: return {};
    }
  }

  // As Fusion draws it (the role's colour, disabled or not), from a picture when one was prepared.
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                    const QString& text, QPalette::ColorRole textRole) const override {
    if (textRole != QPalette::NoRole && pal.brush(textRole).style() == Qt::SolidPattern &&
        PrerenderedText::draw(painter, rect, flags, pal.brush(textRole).color(), text))
      return;
    QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameFocusRect) {
      drawFocusRing(painter, QRectF(option->rect), 3);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (cc != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(cc, option, painter, widget);
    painter->save();
    painter->fillRect(bar->rect, bar->palette.color(QPalette::Base));
    const QRect knobRect = subControlRect(cc, option, SC_ScrollBarSlider, widget).adjusted(2, 2, -2, -2);
    if (bar->maximum > bar->minimum && knobRect.isValid()) {
      const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(active || (bar->state & State_Sunken) ? getColor(99, 109, 139, 1) : knob());
      const qreal radius = std::min(knobRect.width(), knobRect.height()) / 2.0;
      painter->drawRoundedRect(QRectF(knobRect), radius, radius);
    }
    painter->restore();
  }
};

constexpr char kRingBeforeActivation[] = "orvelleRingBeforeActivation";

// The control that has the keyboard, or will have it once its window is made active as asked.
bool showsFocus(const QWidget* w) {
  if (w->hasFocus()) return true;
  const QWidget* window = w->window();
  return window->property(kRingBeforeActivation).toBool() && window->focusWidget() == w;
}

// The keyboard focus on the program's own controls (image buttons, radio rows, sidebar entries):
// they paint themselves, so the style's focus frame never reaches them; nor does it reach a
// widget drawn from a style sheet of its own (the fields of a dialog). One filter for all draws
// the ring over each focused one right after it has painted itself, so none can forget it.
// Qt's own widgets, and ours that paint through the style, get the style's frame instead; lists
// show their focus on the current row.
class FocusRingPainter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!showsFocus(w) || !paintsItself(w)) return false;
    // QObject::event is the widget's own handling, without passing the application's filters again.
    static_cast<QObject*>(w)->event(event);
    QPainter p(w);
    const QVariant radius = w->property(kFocusRingRadius);
    const QRect part = w->property(kFocusRingRect).toRect();
    drawFocusRing(&p, QRectF(part.isValid() ? part : w->rect()), radius.isValid() ? radius.toReal() : 4);
    return true;
  }

 private:
  static bool paintsItself(const QWidget* w) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->inherits("QAbstractScrollArea")) return false;
    if (!w->styleSheet().isEmpty()) return true;
    if (w->metaObject()->className()[0] == 'Q') return false;
    for (const char* styled : {"QLineEdit", "QAbstractSpinBox", "QComboBox", "QPushButton", "QToolButton"})
      if (w->inherits(styled)) return false;
    return true;
  }
};

// Ends a window's ring before activation once the window is active, or, when it is not made active
// in time, takes the ring away again.
class ActivationWatch : public QObject {
 public:
  explicit ActivationWatch(QWidget* window) : QObject(window), window_(window) {
    window->setProperty(kRingBeforeActivation, true);
    window->installEventFilter(this);
    QTimer::singleShot(kActivationWaitMs, this, [this] { end(); });
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) end();
    return false;
  }

 private:
  void end() {
    window_->setProperty(kRingBeforeActivation, QVariant());
    if (!window_->isActiveWindow())
      if (QWidget* f = window_->focusWidget()) f->update();
    deleteLater();
  }
  QWidget* window_;
};

// Moves every pop-up back inside the window it was opened from before it maps: a menu opened
// from the window's right edge or a list opened near the bottom stays in the window.
class PopupKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* popup = static_cast<QWidget*>(watched);
    if (!popup->isWindow() || popup->windowType() != Qt::Popup) return false;
    QWidget* owner = popup->parentWidget();
    while (owner && owner->window()->windowType() == Qt::Popup) owner = owner->window()->parentWidget();
    if (!owner || !owner->window()->isVisible()) return false;
    const QRect kept = keptInside(popup->geometry(), owner->window()->geometry());
    if (kept != popup->geometry()) popup->move(kept.topLeft());
    return false;
  }
};

// Sets the style sheet once the first frame has been painted: every widget that exists when a
// style sheet arrives is polished through it again, and before the first frame that would hold
// the frame back for menus and tool tips that cannot show yet. Queued, so that the frame is out
// first and the sheet is in before anything else is built. A window is often drawn before it is
// active, and its activation then redraws the focused control with the ring: the sheet waits for a
// paint in an active window, so as not to hold that frame back, or, without one, a little while.
class SheetAfterFirstFrame : public QObject {
 public:
  static constexpr int kInactiveWaitMs = 500;
  SheetAfterFirstFrame(QApplication* app, QString sheet) : QObject(app), app_(app), sheet_(std::move(sheet)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType() || queued_) return false;
    if (static_cast<QWidget*>(watched)->isActiveWindow()) {
      queue();
    } else if (!waiting_) {
      waiting_ = true;
      QTimer::singleShot(kInactiveWaitMs, this, [this] { queue(); });
    }
    return false;
  }

 private:
  void queue() {
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          app_->removeEventFilter(this);
          app_->setStyleSheet(sheet_);
          deleteLater();
        },
        Qt::QueuedConnection);
  }

  QApplication* app_;
  QString sheet_;
  bool queued_ = false;
  bool waiting_ = false;
};

const char* kStyleSheet = R"(
QMenu { background: #1d1d2a; color: #ffffff; border: 1px solid #363748; padding: 4px 0; }
QMenu::item { padding: 5px 28px 5px 16px; background: transparent; }
QMenu::item:selected { background: #3362e5; color: #ffffff; }
QMenu::item:disabled { color: #555766; }
QMenu::separator { height: 1px; background: #363748; margin: 4px 8px; }
QToolTip { background: #282839; color: #ffffff; border: 1px solid #4c4e68; padding: 3px 6px; }
)";

}  // namespace

void drawRingBeforeActivation(QWidget* window) {
  if (!window->property(kRingBeforeActivation).toBool()) new ActivationWatch(window);
}

void install(QApplication& app, Sheet sheet) {
  // First, so that it is asked last: the other filters see every paint before it takes one over.
  app.installEventFilter(new FocusRingPainter(&app));
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  app.setStyle(new OrvelleStyle);
  QApplication::setPalette(palette());
  QToolTip::setPalette(palette());
  if (sheet == Sheet::Now)
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
  else
    app.installEventFilter(new SheetAfterFirstFrame(&app, QString::fromLatin1(kStyleSheet)));
  app.installEventFilter(new PopupKeeper(&app));
  // The ring is drawn for keyboard users; the keys it answers belong with it.
  FocusChain::install(app);
}

}  // namespace AppStyle
