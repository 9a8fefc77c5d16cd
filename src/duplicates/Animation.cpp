/*
 * An image progress bar: a bar image slides across a track image and is clipped to it, and barX_
 * holds the bar's left offset (0 shows it full, minus the track width hides it). One QTimer drives
 * either a back-and-forth marquee (updateprograss) or polling of the target. Direct setters place
 * the bar for known values. Every placement goes through placeBar, which stores the offset and
 * repaints.
 */
#include "Animation.h"

#include "Images.h"

#include <QPainter>

Animation::Animation(QWidget* parent) : QWidget(parent) {
  // Both modes share this timer; polling_ picks the mode, and start clears it while
  // startUpdatePrograss sets it.
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (polling_) {
      if (target_) target_->getPrograss();
    } else {
      updateprograss();
    }
  });
}

void Animation::setBottomImage(const QString& name) {
  bottomImage_ = name;
  update();
}

void Animation::setPrograssImage(const QString& name) {
  prograssImage_ = name;
  update();
}

void Animation::placeBar(int x) {
  barX_ = x;
  update();
}

void Animation::start() {
  // A running timer is left alone in either mode, so start cannot switch a polling bar to the
  // marquee.
  if (timer_.isActive()) return;
  polling_ = false;
  // The interval is in milliseconds: the default 0.02 s gives a 20 ms tick.
  timer_.start(int(timeSize_ * 1000));
}

void Animation::minishPrograss() {
  start();
  isAdd_ = false;
  goPrograss_ = 0;
}

void Animation::updateprograss() {
  const int w = trackWidth();
  if (isAdd_) {
    goPrograss_ += 5;
    // Moving right 5 px a tick, a bar that reaches 0 (full) jumps back to half hidden: with a
    // width of 300 it goes to -150.
    if (goPrograss_ == 0) goPrograss_ = -w / 2;
  } else {
    // The leftward run stops once the offset drops below -289.
    if (goPrograss_ >= -289) goPrograss_ -= 5;
    if (isFinished_) {
      isFinished_ = false;
      isAdd_ = true;
      stop();
      placeBar(-w);
      return;
    }
  }
  placeBar(goPrograss_);
}

void Animation::startUpdatePrograss() {
  if (timer_.isActive() || !target_) return;
  polling_ = true;
  timer_.start(int(timeSize_ * 1000));
}

void Animation::stop() {
  if (!timer_.isActive()) return;
  timer_.stop();
  placeBar(0);
  goPrograss_ = -trackWidth();
}

void Animation::stopTimer() { timer_.stop(); }

// The percentage shifts the bar from empty: 50 with a width of 400 gives 200 - 400 = -200, half
// shown.
void Animation::baseNumberSetPrograss(int percent) { placeBar(percent * trackWidth() / 100 - trackWidth()); }

void Animation::baseNumberSetPrograssMax(int max, int index) { placeBar(-(max - index) * trackWidth() / 10); }

void Animation::prograssShowDependChangeSize(int n) {
  addNumber_ += n;
  // A zero maximum skips placing the bar so there is no division by zero; the signal fires only
  // when the count equals the maximum exactly.
  if (prograssMax_ > 0) placeBar(trackWidth() * addNumber_ / prograssMax_ - trackWidth());
  if (addNumber_ == prograssMax_) {
    addNumber_ = 0;
    Q_EMIT allThreadFinishCallBack();
  }
}

void Animation::initZeroPrograss() { placeBar(-10 - trackWidth()); }

void Animation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect track = rect();
  p.drawPixmap(track, Images::pixmap(bottomImage_, track.size()));
  // Clipped so that the shifted bar never paints outside the track.
  p.setClipRect(track);
  p.drawPixmap(track.translated(barX_, 0), Images::pixmap(prograssImage_, track.size()));
}
