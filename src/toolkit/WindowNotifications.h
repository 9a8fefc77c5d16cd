#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

// Process-wide notices the window chrome listens to without naming a sender: a window became or
// stopped being the main window, the pointer entered or left a strip of window buttons. Every strip
// and button listens to all of them, so hovering one strip lights the buttons of every strip.
class WindowNotifications : public QObject {
  Q_OBJECT
 public:
  static WindowNotifications& instance();

  // Windows that may be key but never main (dialog hosts, pop-ups) carry this mark; activating
  // one of them leaves the main window main.
  static void setCannotBecomeMain(QWidget* window);
  static bool canBecomeMain(const QWidget* window);

  void postWindowBecameMain(QWidget* window) { Q_EMIT windowDidBecomeMain(window); }
  void postWindowResignedMain(QWidget* window) { Q_EMIT windowDidResignMain(window); }
  void postTrafficMouseEnter(QObject* strip) { Q_EMIT trafficButtonMouseEnter(strip); }
  void postTrafficMouseExit(QObject* strip) { Q_EMIT trafficButtonMouseExit(strip); }

 Q_SIGNALS:
  void windowDidBecomeMain(QWidget* window);
  void windowDidResignMain(QWidget* window);
  // "HMTrafficButtonMouseEnter" / "HMTrafficButtonMouseExit".
  void trafficButtonMouseEnter(QObject* strip);
  void trafficButtonMouseExit(QObject* strip);

 private:
  WindowNotifications();
  void focusChanged(QWidget* active);
  QPointer<QWidget> main_;
};
