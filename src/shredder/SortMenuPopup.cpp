/*
 * Shows the sort menu as a pop-up and decides when it goes. open() builds a FileEraserSortVC
 * inside an MAAttachedWindow under the anchor, ticks the current sort, hands it the keyboard when
 * FocusChain reports the keyboard in use, and starts a timer that closes it. close() acts only
 * while pointerOutside_ is set. pointerExited(false) therefore keeps the menu open, and chosen()
 * sets the flag so that it always closes.
 */
#include "SortMenuPopup.h"

#include "AttachedWindowBase.h"
#include "FocusChain.h"

#include <QTimer>
#include <QWidget>

namespace {
bool holdsKeyboard(const QWidget* menu) { return menu && menu->window()->focusWidget() == menu; }
int closeDelayMs = 2000;
}  // namespace

void SortMenuPopup::open(QWidget* win, QWidget* anchor, FileEraserSortVCDelegate* delegate, int sortType,
                         int sortAD, QObject* context) {
  close();
  // Counts as outside until the menu reports the pointer entering, so the timer can still close a
  // menu the pointer never entered.
  pointerOutside_ = true;
  auto* menu = new FileEraserSortVC;
  menu->setDelegate(delegate);
  // Under the sort button, on whichever side keeps it inside the window.
  const QPoint under = anchor->mapTo(win, QPoint(anchor->width() / 2, anchor->height() + 2));
  MAAttachedWindow* popup =
      MAAttachedWindow::create(menu, QPointF(under), win, AttachedWindowBase::kAutomatic, 0, 0.8f);
  // When create fails the menu has no window to own it, so it is deleted here.
  if (!popup) {
    delete menu;
    return;
  }
  menu->setSortType(sortType, sortAD);
  popup->show();
  popup->raise();
  window_ = popup;
  menu_ = menu;
  anchor_ = anchor;
  QObject::connect(menu, &SortSelectMenu::escapePressed, menu, [this] { chosen(); });
  if (FocusChain::keyboardInUse()) menu->takeKeyboard(menu->row(menu->sortType()));
  // The guard and the check against window_ keep the timer from closing a later menu or a window
  // already deleted; context ending cancels the timer.
  QPointer<MAAttachedWindow> guard(popup);
  QTimer::singleShot(closeDelayMs, context, [this, guard] {
    // The keyboard is working in it: it stays until a pick or Escape.
    if (guard && guard == window_ && !holdsKeyboard(menu_)) close();
  });
}

void SortMenuPopup::close() {
  if (!pointerOutside_ || !window_) return;
  // Read before the window closes, since the menu goes with it: focus returns to the anchor only
  // if the menu held it and the anchor is a Tab stop.
  const bool hadKeyboard = holdsKeyboard(menu_);
  window_->close();
  window_->deleteLater();
  window_ = nullptr;
  menu_ = nullptr;
  if (hadKeyboard && anchor_ && FocusChain::isStop(anchor_)) anchor_->setFocus(Qt::OtherFocusReason);
}

void SortMenuPopup::pointerExited(bool exited) {
  pointerOutside_ = exited;
  if (exited) close();
}

void SortMenuPopup::chosen() {
  pointerOutside_ = true;
  close();
}

void SortMenuPopup::setCloseDelayForTesting(int ms) { closeDelayMs = ms; }
