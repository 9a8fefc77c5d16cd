#pragma once
#include "StatusAttachedWindow.h"

// A second dialog host that differs only in its look: a lighter, borderless fill.
class MStatusAttachedWindow : public StatusAttachedWindow {
  Q_OBJECT
 public:
  static MStatusAttachedWindow* create(QWidget* view, const QPointF& point, QWidget* inWindow, int side,
                                       float distance);
  static Look defaultLook();

 private:
  MStatusAttachedWindow();
};
