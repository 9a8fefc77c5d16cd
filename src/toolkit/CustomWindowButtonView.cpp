/*
 * Tracks whether the mouse is over this view and asks the close, minimise and zoom buttons to
 * repaint whenever that changes. The same repaint happens when the application becomes active or
 * inactive, and when WindowNotifications reports that a window became main, which is handled like
 * the application going inactive. Repainting lets the buttons pick up the new mouseInside_ value.
 */
#include "CustomWindowButtonView.h"

#include "WindowNotifications.h"

#include <QGuiApplication>

CustomWindowButtonView::CustomWindowButtonView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Connects only when an application object exists.
  if (qApp) {
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive) {
        applicationWillBecomeActive();
      } else {
        applicationDidResignActive();
      }
    });
  }
  connect(&WindowNotifications::instance(), &WindowNotifications::windowDidBecomeMain, this,
          [this] { applicationDidResignActive(); });
}

void CustomWindowButtonView::setNeedsDisplayForStandardWindowButtons() {
  // Buttons that are not set are skipped.
  for (QAbstractButton* b : {closeButton_.data(), minitButton_.data(), zoomButton_.data()}) {
    if (b) b->update();
  }
}

void CustomWindowButtonView::enterEvent(QEnterEvent*) {
  mouseInside_ = true;
  setNeedsDisplayForStandardWindowButtons();
}

void CustomWindowButtonView::leaveEvent(QEvent*) {
  mouseInside_ = false;
  setNeedsDisplayForStandardWindowButtons();
}

// Coming back to the front clears a hover state left over from before the switch.
void CustomWindowButtonView::applicationWillBecomeActive() {
  mouseInside_ = true;
  setNeedsDisplayForStandardWindowButtons();
  mouseInside_ = false;
  setNeedsDisplayForStandardWindowButtons();
}

void CustomWindowButtonView::applicationDidResignActive() {
  mouseInside_ = false;
  setNeedsDisplayForStandardWindowButtons();
}
