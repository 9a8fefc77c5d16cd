/*
 * Lays out the close, minimise and zoom buttons of a window in a row or a column and keeps a hover
 * rectangle around them. Each setter stores its flag, re-places or re-shows the buttons and
 * rebuilds that rectangle. Mouse moves test the pointer against it and post an enter or exit
 * notice only when the inside state flips; leaving the widget posts the exit if the pointer was
 * inside.
 */
#include "MLToolbar.h"

#include "TabBarView.h"
#include "WindowNotifications.h"

#include <QMouseEvent>

MLToolbar::MLToolbar(QWidget* parent) : MLGlassView(parent) {
  setMouseTracking(true);
  const char* ids[3] = {"close", "minimize", "zoom"};
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new HMTrafficButtonsContainer(QString::fromLatin1(ids[i]), this);
    buttons_[i]->resize(12, 12);
  }
  connect(buttons_[0], &QAbstractButton::clicked, this, [this] { if (window()) window()->close(); });
  connect(buttons_[1], &QAbstractButton::clicked, this, [this] { if (window()) window()->showMinimized(); });
  // Runs placeButtons and createTrackingArea, so the positions and the hover area exist from
  // construction on.
  setVerticalButtons(false);
}

void MLToolbar::placeButtons() {
  const int w = buttons_[0]->width(), h = buttons_[0]->height();
  if (!verticalButtons_) {
    buttons_[0]->move(8, 15);
    // With 12-point buttons the row sits at x 8, 22 and 36, leaving a 2-point gap between
    // neighbours.
    buttons_[1]->move(10 + w, 15);
    buttons_[2]->move(12 + 2 * w, 15);
  } else {
    // The column starts 5 points down, with 3 points between buttons: with 12-point buttons at y
    // 5, 20 and 35.
    int y = 5;
    for (auto* b : buttons_) {
      b->move(8, y);
      y += h + 3;
    }
  }
}

void MLToolbar::setVerticalButtons(bool vertical) {
  verticalButtons_ = vertical;
  placeButtons();
  createTrackingArea();
}

void MLToolbar::setHiddenButtons(bool hidden) {
  hiddenButtons_ = hidden;
  for (auto* b : buttons_) b->setVisible(!hidden);
  createTrackingArea();
}

void MLToolbar::setJustClose(bool justClose) {
  justClose_ = justClose;
  buttons_[1]->setVisible(!justClose && !hiddenButtons_);
  buttons_[2]->setVisible(!justClose && !hiddenButtons_);
  createTrackingArea();
}

void MLToolbar::createTrackingArea() {
  if (hiddenButtons_) {
    trackingArea_ = QRect();
    return;
  }
  const int w = buttons_[0]->width(), h = buttons_[0]->height();
  if (!verticalButtons_) {
    // With 12-point buttons the row area is 38 wide (3 × 12 + 2), or 14 when only close is shown.
    trackingArea_ = QRect(8, 5, justClose_ ? w + 2 : 3 * w + 2, h);
  } else {
    // With 12-point buttons the column area is 42 high (3 × 12 + 6), or 15 for close only.
    trackingArea_ = justClose_ ? QRect(8, 5, w, h + 3) : QRect(8, 5, w, 3 * h + 6);
  }
}

void MLToolbar::mouseMoveEvent(QMouseEvent* e) {
  // The position is rounded to whole points to test it against the integer rectangle.
  const bool now = trackingArea_.contains(e->position().toPoint());
  if (now != inside_) {
    inside_ = now;
    if (now) {
      WindowNotifications::instance().postTrafficMouseEnter(this);
    } else {
      WindowNotifications::instance().postTrafficMouseExit(this);
    }
  }
  MLGlassView::mouseMoveEvent(e);
}

void MLToolbar::leaveEvent(QEvent* e) {
  if (inside_) {
    inside_ = false;
    WindowNotifications::instance().postTrafficMouseExit(this);
  }
  MLGlassView::leaveEvent(e);
}

// The rectangle depends only on the button size and the flags, so it is rebuilt here without using
// the strip's new size.
void MLToolbar::resizeEvent(QResizeEvent*) { createTrackingArea(); }
