#pragma once
#include "AttachedWindowBase.h"

// Told by a pop-up when its window stops being key. Optional.
class MAAttachedWindowDelegate {
 public:
  virtual ~MAAttachedWindowDelegate() = default;
  virtual void closeMattachedWindow() {}
};

// The non-modal pop-up for small menus (sort order, file-system type). It is a child widget of
// the window that owns it, placed in that window's coordinates above everything else there; the
// owner shows it and removes it (close and delete) itself.
class MAAttachedWindow : public AttachedWindowBase {
  Q_OBJECT
 public:
  // No pop-up for no view or no window. point is in inWindow's coordinates. windowBgAlpha is
  // accepted for the callers' sake and changes nothing.
  static MAAttachedWindow* create(QWidget* view, const QPointF& point, QWidget* inWindow, int side, float distance,
                                  float windowBgAlpha = 0);
  static Look defaultLook();

  void setMattachedWDelegate(MAAttachedWindowDelegate* d) { delegate_ = d; }
  MAAttachedWindowDelegate* mattachedWDelegate() const { return delegate_; }

 protected:
  QRectF screenArea() const override;
  QRectF parentArea() const override;
  QPointF pointInFrameCoordinates() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit MAAttachedWindow(QWidget* owner);
  MAAttachedWindowDelegate* delegate_ = nullptr;
};
