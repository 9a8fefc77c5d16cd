/*
 * Keeps one process-wide record of which top-level widget is main. The singleton follows the
 * application's focus-window changes, mapping each QWindow back to its top-level widget, and emits
 * resign and became signals as main_ changes. Focus moving to nothing, or the application going
 * inactive, resigns the current main. Widgets carrying the dynamic property are skipped, so
 * focusing them leaves main_ as it was.
 */
#include "WindowNotifications.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {
constexpr const char* kCannotBecomeMain = "orvelleCannotBecomeMain";

QWidget* widgetOf(QWindow* w) {
  if (!w) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() == w) return top;
  }
  return nullptr;
}
}

WindowNotifications& WindowNotifications::instance() {
  static WindowNotifications* hub = new WindowNotifications;
  return *hub;
}

WindowNotifications::WindowNotifications() {
  if (qApp) {
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { focusChanged(widgetOf(w)); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s != Qt::ApplicationActive && main_) {
        QWidget* was = main_;
        main_ = nullptr;
        postWindowResignedMain(was);
      }
    });
  }
}

void WindowNotifications::setCannotBecomeMain(QWidget* window) {
  if (window) window->setProperty(kCannotBecomeMain, true);
}

bool WindowNotifications::canBecomeMain(const QWidget* window) {
  return window && !window->property(kCannotBecomeMain).toBool();
}

void WindowNotifications::focusChanged(QWidget* active) {
  if (!active) {
    if (main_) {
      QWidget* was = main_;
      main_ = nullptr;
      postWindowResignedMain(was);
    }
    return;
  }
  if (!active || !canBecomeMain(active) || active == main_) return;
  QWidget* was = main_;
  main_ = active;
  // The old main's resign is emitted before the new main's became, so listeners see them in that
  // order.
  if (was) postWindowResignedMain(was);
  postWindowBecameMain(active);
}
