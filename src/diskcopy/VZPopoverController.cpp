/*
 * Owns a VZPopoverWindow and places it beside a rectangle given in a view's coordinates. Placement
 * runs in three steps: popoverFrameWithSize sets the frame beside screenRect_, placedFrameWithSize
 * slides it into bounds(), and place shifts the arrow by the slide. presentPopoverFromRect picks a
 * direction, reparents and shows the panel, and installs the observers for its close flags.
 * Closing runs from closePopover (which the delegate may veto) to forceClosePopover (with an
 * optional fade) to closePopoverAndResetVariables, which clears the anchor, the rectangles and the
 * observers for the next presentation.
 */
#include "VZPopoverController.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

VZPopoverController::VZPopoverController(QObject* parent) : QObject(parent) {
  // The panel is made without a parent and is deleted in the destructor; it is reparented only
  // when it is presented.
  popoverWindow_ = new VZPopoverWindow;
  popoverWindow_->setPopoverController(this);
  frame()->setColor(QColor::fromRgbF(0.94f, 0.94f, 0.94f, 0.92f));
  frame()->setBorderColor(QColor::fromRgbF(1, 1, 1, 0.92f));
  frame()->setBorderWidth(1);
}

VZPopoverController::VZPopoverController(QWidget* contentView, QObject* parent) : VZPopoverController(parent) {
  setContentViewController(contentView);
}

VZPopoverController::~VZPopoverController() {
  // Observers and the event filter are removed first, so no callback reaches a half-destroyed
  // controller.
  for (const QMetaObject::Connection& c : observers_) disconnect(c);
  if (positionView_) positionView_->removeEventFilter(this);
  // The QPointer is null if the panel was already deleted together with the anchor window it was
  // parented to.
  if (!popoverWindow_) return;
  popoverWindow_->setPopoverController(nullptr);
  // The content belongs to whoever made it; the panel is ours.
  popoverWindow_->setPopoverContentView(nullptr);
  delete popoverWindow_.data();
}

void VZPopoverController::setContentViewController(QWidget* contentView) {
  if (contentView == content_) return;
  content_ = contentView;
  if (!contentView) return;
  // The view's current size becomes the content size, which also moves the panel.
  setContentSize(contentView->size());
  popoverWindow_->setPopoverContentView(contentView);
}

void VZPopoverController::setContentSize(const QSize& size) {
  contentSize_ = size;
  place();
}

QRect VZPopoverController::bounds() const {
  const QRect screen = screenFrame();
  const QWidget* w = positionView_ ? positionView_->window() : nullptr;
  if (!w) return screen;
  // The anchor window's rectangle in global coordinates, cut to its screen when the screen is
  // known.
  const QRect window(w->mapToGlobal(QPoint(0, 0)), w->size());
  return screen.isValid() ? window.intersected(screen) : window;
}

QRect VZPopoverController::placedFrameWithSize(const QSize& size, unsigned direction) const {
  QRect f = popoverFrameWithSize(size, direction);
  const QRect b = bounds();
  // An empty frame (an unknown direction) or missing bounds is returned unmoved.
  if (f.isEmpty() || !b.isValid()) return f;
  // Example: bounds from top 0 to bottom 799 and a 200-high frame at top 700 give clamp(700, 0,
  // 600), so the frame moves to 600. A frame taller than the bounds is left where it is.
  if (f.height() <= b.height()) f.moveTop(std::clamp(f.top(), b.top(), b.bottom() + 1 - f.height()));
  if (f.width() <= b.width()) f.moveLeft(std::clamp(f.left(), b.left(), b.right() + 1 - f.width()));
  return f;
}

void VZPopoverController::place() {
  const unsigned d = arrowDirection();
  const QRect f = placedFrameWithSize(contentSize_, d);
  const QRect raw = popoverFrameWithSize(contentSize_, d);
  // The arrow moves along its side by as much as the panel slid, so it still points at the middle
  // of the rectangle.
  frame()->setArrowShift(d == kVZArrowLeft || d == kVZArrowRight ? raw.center().y() - f.center().y()
                                                                 : raw.center().x() - f.center().x());
  popoverWindow_->setGeometry(f);
}

QRect VZPopoverController::popoverFrameWithSize(const QSize& size, unsigned direction) const {
  // The frame is the content grown by the arrow height on each side. It is put on the side away
  // from the arrow, e.g. a Left arrow on a rectangle at x 100 and 40 wide puts the panel at x 140.
  const QRect f = popoverWindow_->frameRectForContentRect(QRect(QPoint(0, 0), size));
  const QRect& r = screenRect_;
  const int midY = r.y() + r.height() / 2, midX = r.x() + r.width() / 2;
  switch (direction) {
    case kVZArrowLeft: return QRect(QPoint(r.x() + r.width(), midY - f.height() / 2), f.size());
    case kVZArrowRight: return QRect(QPoint(r.x() - f.width(), midY - f.height() / 2), f.size());
    case kVZArrowUp: return QRect(QPoint(midX - f.width() / 2, r.y() + r.height()), f.size());
    case kVZArrowDown: return QRect(QPoint(midX - f.width() / 2, r.y() - f.height()), f.size());
    default: return QRect();
  }
}

QRect VZPopoverController::screenFrame() const {
  // A rectangle set for tests overrides the real screen.
  if (testScreen_.isValid()) return testScreen_;
  const QWidget* w = positionView_ ? positionView_->window() : nullptr;
  const QScreen* s = w ? w->screen() : nullptr;
  return s ? s->geometry() : QRect();
}

unsigned VZPopoverController::arrowDirectionWithPreferredArrowDirection(unsigned preferred) const {
  const QRect s = bounds();
  // Whole beside the rectangle: slid along the arrow's side at most.
  auto fits = [&](unsigned d) {
    // Direction 0 never fits, so an undefined preference falls through to the end.
    if (d == 0) return false;
    QRect f = popoverFrameWithSize(contentSize_, d);
    const bool sideways = d == kVZArrowLeft || d == kVZArrowRight;
    if (sideways && f.height() <= s.height()) f.moveTop(std::clamp(f.top(), s.top(), s.bottom() + 1 - f.height()));
    if (!sideways && f.width() <= s.width()) f.moveLeft(std::clamp(f.left(), s.left(), s.right() + 1 - f.width()));
    return s.contains(f);
  };
  if (fits(preferred)) return preferred;
  // The table is indexed by direction values 0 to 4. Larger values skip the opposite side and the
  // below/above fallback, and are returned as they are.
  static const unsigned opposite[] = {0, kVZArrowRight, kVZArrowLeft, kVZArrowDown, kVZArrowUp};
  if (preferred <= 4 && fits(opposite[preferred])) return opposite[preferred];
  if (preferred >= 1 && preferred <= 4) {
    // Example: bounds from 0 to 899 and a rectangle from 200 to 300 give below 599 > above 200, so
    // an Up arrow, which puts the panel under the rectangle.
    const int below = s.bottom() - screenRect_.bottom();
    const int above = screenRect_.top() - s.top();
    const unsigned d = below > above ? kVZArrowUp : kVZArrowDown;
    if (fits(d)) return d;
    // Nowhere whole beside the rectangle: the side with more room, where the panel, kept inside
    // the window, covers the least of it.
    const auto room = [&](unsigned dir) {
      const QRect in = popoverFrameWithSize(contentSize_, dir).intersected(s);
      return qint64(in.width()) * in.height();
    };
    // The areas are compared as qint64 so the product cannot overflow int. On a tie the preferred
    // side is kept.
    if (room(opposite[preferred]) > room(preferred)) return opposite[preferred];
  }
  return preferred;
}

bool VZPopoverController::popoverIsVisible() const { return popoverWindow_ && popoverWindow_->isVisible(); }

void VZPopoverController::presentPopoverFromRect(const QRect& rect, QWidget* view, unsigned preferred, bool anchors) {
  // A second present while the panel is showing is ignored, and so is a null view.
  if (popoverIsVisible() || !view) return;
  positionView_ = view;
  viewRect_ = rect;
  screenRect_ = QRect(view->mapToGlobal(rect.topLeft()), rect.size());
  frame()->setArrowDirection(arrowDirectionWithPreferredArrowDirection(preferred));
  // A child window of the view's window, so it stays above it and goes with it.
  popoverWindow_->setParent(view->window(), popoverWindow_->windowFlags());
  place();
  if (delegate_) delegate_->popoverWillShow(this);
  // Only kFadeOut opens at once; kPop, kFadeIn and kFadeInOut fade in whenever animations are on.
  const bool fade = animates_ && animationType_ != kFadeOut;
  popoverWindow_->setWindowOpacity(fade ? 0 : 1);
  popoverWindow_->show();
  popoverWindow_->raise();
  popoverWindow_->setFocus(Qt::PopupFocusReason);
  popoverWindow_->activateWindow();
  if (fade) {
    // The animation belongs to this controller and deletes itself when stopped. fade_ lets a close
    // stop a fade-in that is still running.
    auto* a = new QPropertyAnimation(popoverWindow_, "windowOpacity", this);
    a->setDuration(200);
    a->setEndValue(1.0);
    connect(a, &QAbstractAnimation::finished, this, [this] {
      if (delegate_) delegate_->popoverDidShow(this);
    });
    fade_ = a;
    a->start(QAbstractAnimation::DeleteWhenStopped);
  } else if (delegate_) {
    delegate_->popoverDidShow(this);
  }
  // With anchors set, moves and resizes of the view make the panel follow it.
  if (anchors) view->installEventFilter(this);
  if (closesWhenPopoverResignsKey_) {
    // When app-inactive closing is off, resign-key closes are routed through closePopover's check,
    // and a state watcher re-activates the panel when the application comes back.
    observers_ << connect(popoverWindow_, &VZPopoverWindow::didResignKey, this, [this] { closePopover(nullptr, true); });
    if (!closesWhenApplicationBecomesInactive_)
      observers_ << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                            [this](Qt::ApplicationState s) { applicationStateChanged(s); });
  } else if (closesWhenApplicationBecomesInactive_) {
    observers_ << connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s != Qt::ApplicationActive) closePopover(nullptr);
    });
  }
}

void VZPopoverController::applicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive || !popoverIsVisible()) return;
  // The work runs on the next event-loop pass, and the panel is re-activated only if the anchor's
  // window is itself the active one.
  QTimer::singleShot(0, this, [this] {
    QWidget* w = positionView_ ? positionView_->window() : nullptr;
    const auto* parent = qobject_cast<VZPopoverParentWindow*>(w);
    // isReallyKeyWindow is used here because isKeyWindow would also count the popover itself.
    const bool key = parent ? parent->isReallyKeyWindow() : (w && w->isActiveWindow());
    if (key) popoverWindow_->activateWindow();
  });
}

void VZPopoverController::closePopover(QObject* sender, bool fromResignKey) {
  if (!popoverIsVisible()) return;
  // Losing key status to another application keeps the panel open unless inactive-closing is on.
  if (fromResignKey && !closesWhenApplicationBecomesInactive_ &&
      QGuiApplication::applicationState() != Qt::ApplicationActive)
    return;
  if (delegate_ && !delegate_->popoverShouldClose(this)) return;
  forceClosePopover(sender);
}

void VZPopoverController::forceClosePopover(QObject*) {
  if (!popoverIsVisible()) return;
  if (delegate_) delegate_->popoverWillClose(this);
  // A fade-in still running is stopped so it no longer drives the opacity.
  if (fade_) fade_->stop();
  // kFadeIn closes at once. kPop, kFadeOut and kFadeInOut fade out over 200 ms and reset when the
  // fade ends.
  if (animates_ && animationType_ != kFadeIn) {
    auto* a = new QPropertyAnimation(popoverWindow_, "windowOpacity", this);
    a->setDuration(200);
    a->setEndValue(0.0);
    connect(a, &QAbstractAnimation::finished, this, [this] { closePopoverAndResetVariables(); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    closePopoverAndResetVariables();
  }
}

void VZPopoverController::closePopoverAndResetVariables() {
  popoverWindow_->hide();
  if (delegate_) delegate_->popoverDidClose(this);
  QWidget* w = positionView_ ? positionView_->window() : nullptr;
  // The focus goes back to the anchor's window.
  if (w) w->activateWindow();
  // The direction is cleared so the next presentation chooses one afresh.
  frame()->setArrowDirection(kVZArrowUndefined);
  // Removing the observers stops a later resign-key or state change from acting on a closed panel.
  for (const QMetaObject::Connection& c : observers_) disconnect(c);
  observers_.clear();
  if (positionView_) positionView_->removeEventFilter(this);
  positionView_ = nullptr;
  screenRect_ = QRect();
  viewRect_ = QRect();
}

void VZPopoverController::recalculateAndResetArrowDirection() {
  // The current direction is used as the preference, so it is kept while it still fits.
  frame()->setArrowDirection(arrowDirectionWithPreferredArrowDirection(arrowDirection()));
  place();
}

bool VZPopoverController::eventFilter(QObject* watched, QEvent* e) {
  if (watched == positionView_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
    QTimer::singleShot(0, this, [this] { positionViewFrameChanged(); });
  return QObject::eventFilter(watched, e);
}

void VZPopoverController::positionViewFrameChanged() {
  if (!positionView_ || !popoverIsVisible()) return;
  const QWidget* parent = positionView_->parentWidget();
  // If the anchor lies outside its parent's area, e.g. it has been scrolled away, the panel closes
  // instead of following it.
  if (parent && !parent->rect().contains(positionView_->geometry())) {
    forceClosePopover(nullptr);
    return;
  }
  // The stored view-local rectangle is mapped again to global coordinates at the view's new
  // position.
  screenRect_ = QRect(positionView_->mapToGlobal(viewRect_.topLeft()), viewRect_.size());
  place();
}
