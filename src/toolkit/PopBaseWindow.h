#pragma once
#include "AttachedWindowBase.h"

#include <QPoint>

// A borderless, transparent top-level window that the user moves by dragging its background.
// It may become key but never main: the window behind it keeps its live look.
class PopBaseWindow : public AttachedWindowBase {
  Q_OBJECT
 public:
  bool canBecomeMainWindow() const { return false; }

 protected:
  explicit PopBaseWindow(QWidget* parent = nullptr);
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPoint dragOffset_;
  bool dragging_ = false;
};
