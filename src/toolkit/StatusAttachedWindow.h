#pragma once
#include "PopBaseWindow.h"

#include <QPointer>

class QEventLoop;

// Told by a dialog host when the pointer enters or leaves it and when it stops being key. Optional.
class StatusAttachedWindowDelegate {
 public:
  virtual ~StatusAttachedWindowDelegate() = default;
  virtual void mouseInWindow(bool /*inside*/) {}
  virtual void isHiddenWindow() {}
};

// The modal host of every dialog: a dark, rounded, bordered window around the dialog's view.
// runModal() blocks in an event loop of this host's own until the host closes; closing ends that
// loop and no other, so dialogs can nest and each run ends when its own dialog closes.
// See DialogViewController.h for how screens show a dialog.
class StatusAttachedWindow : public PopBaseWindow {
  Q_OBJECT
 public:
  // No window for no view. point is in inWindow's coordinates, or on the screen without one.
  static StatusAttachedWindow* create(QWidget* view, const QPointF& point, QWidget* inWindow, int side,
                                      float distance);
  static StatusAttachedWindow* create(QWidget* view, const QPointF& point, int side, float distance) {
    return create(view, point, nullptr, side, distance);
  }
  static StatusAttachedWindow* create(QWidget* view, const QPointF& point) {
    return create(view, point, nullptr, kAutomatic, 0);
  }

  // The look every dialog host starts with.
  static Look defaultLook();

  // Moves the window to the middle of the screen it is on.
  void center();
  // Makes the host belong to the window (window managers keep it above that window and move it
  // along) and puts it in the middle of that window.
  void attachTo(QWidget* window);
  // Shows the host and returns once it has closed (at once when it is already closed).
  void runModal();
  // Shows the host without waiting; closing it later ends nothing but itself.
  void open();
  bool isRunningModal() const { return loop_ != nullptr; }
  bool isClosed() const { return closed_; }

  void setMattachedWDelegate(StatusAttachedWindowDelegate* d) { delegate_ = d; }
  StatusAttachedWindowDelegate* mattachedWDelegate() const { return delegate_; }
  // Stops following key status; here the same as closing, as the host has no other job.
  void closeMattachedWindow() { close(); }

 Q_SIGNALS:
  // Sent once, when the host closes.
  void windowWillClose();

 protected:
  StatusAttachedWindow();
  void closeEvent(QCloseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent* e) override;
  // Keys that reach the host itself (no control of the dialog has the focus) go to the dialog.
  void keyPressEvent(QKeyEvent* e) override;
  // Tab walks the dialog's stops as everywhere in the program: what is shown, on and in view, in
  // reading order; never an area that shows nothing when focused (an empty scrolling area).
  bool focusNextPrevChild(bool next) override;

 private:
  StatusAttachedWindowDelegate* delegate_ = nullptr;
  QEventLoop* loop_ = nullptr;
  bool closed_ = false;
  bool forwardingKey_ = false;
};
