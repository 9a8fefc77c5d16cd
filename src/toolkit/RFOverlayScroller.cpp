/*
 * Draws a vertical scrollbar as a fading rounded knob with no track. Every value change shows the
 * knob fully and restarts a single-shot timer; when the timer fires, fadeOut animates the
 * knobOpacity property down to kFadedOpacity. Hovering brings the knob back over 100 ms and stops
 * the timer, and leaving starts the fade at once. animateTo stops any running animation first, so
 * only one animation runs at a time.
 */
#include "RFOverlayScroller.h"

#include "Color.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOptionSlider>
#include <typeinfo>

RFOverlayScroller::RFOverlayScroller(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), animation_(new QPropertyAnimation(this, "knobOpacity", this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  fadeTimer_.setSingleShot(true);
  fadeTimer_.setInterval(kFadeDelayMs);
  connect(&fadeTimer_, &QTimer::timeout, this, &RFOverlayScroller::fadeOut);
  connect(this, &QScrollBar::valueChanged, this, &RFOverlayScroller::valueChanged);
}

bool RFOverlayScroller::isCompatibleWithOverlayScrollers() const { return typeid(*this) == typeid(RFOverlayScroller); }

void RFOverlayScroller::setKnobOpacity(qreal opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  update();
}

void RFOverlayScroller::animateTo(qreal opacity, int ms) {
  animation_->stop();
  if (ms <= 0) {
    setKnobOpacity(opacity);
    return;
  }
  animation_->setDuration(ms);
  // Starting from the current opacity lets a fade that was interrupted midway carry on from where
  // it stood instead of jumping.
  animation_->setStartValue(opacity_);
  animation_->setEndValue(opacity);
  animation_->start();
}

void RFOverlayScroller::valueChanged() {
  animateTo(1.0, 0);
  fadeTimer_.start();
}

void RFOverlayScroller::fadeOut() {
  fadeTimer_.stop();
  animateTo(kFadedOpacity, kFadeMs);
}

QRectF RFOverlayScroller::knobRect() const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
  // The knob takes the style's slider position and length but is 8 points wide, inset 4 from the
  // left, which centres it when the scroller is kWidth (16) wide.
  return QRectF(slider.x() + 4, slider.y(), 8, slider.height());
}

void RFOverlayScroller::paintEvent(QPaintEvent*) {
  if (maximum() <= minimum() || opacity_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity_);
  p.setPen(Qt::NoPen);
  p.setBrush(getColor(76, 78, 104, 1));
  p.drawRoundedRect(knobRect(), 4, 4);
}

void RFOverlayScroller::enterEvent(QEnterEvent* e) {
  QScrollBar::enterEvent(e);
  animateTo(1.0, 100);
  fadeTimer_.stop();
}

void RFOverlayScroller::leaveEvent(QEvent* e) {
  QScrollBar::leaveEvent(e);
  fadeOut();
}

void RFOverlayScroller::mouseMoveEvent(QMouseEvent* e) {
  QScrollBar::mouseMoveEvent(e);
  animateTo(1.0, 0);
}
