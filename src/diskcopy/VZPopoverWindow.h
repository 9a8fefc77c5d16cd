#pragma once
#include "VZPopoverWindowFrame.h"

#include <QPointer>
#include <QWidget>

class VZPopoverController;

// The popover's borderless panel: its content is a VZPopoverWindowFrame holding the content view
// inset by the arrow's height on every side. Escape asks its controller to close it. It holds the
// keyboard while open: it takes the focus itself, so that Enter presses nothing before the user
// moves onto a control; Tab and Shift+Tab, or an arrow from the panel itself, go round its own
// controls only.
class VZPopoverWindow : public QWidget {
  Q_OBJECT
 public:
  explicit VZPopoverWindow(QWidget* parent = nullptr);
  VZPopoverWindowFrame* frameView() const { return frame_; }
  QWidget* popoverContentView() const { return content_; }
  void setPopoverContentView(QWidget* view);
  void setPopoverController(VZPopoverController* c) { controller_ = c; }
  VZPopoverController* popoverController() const { return controller_; }

  // Content rectangle → panel frame: grown by the arrow height on every side; and back.
  QRect frameRectForContentRect(const QRect& content) const;
  QRect contentRectForFrameRect(const QRect& frame) const;

 Q_SIGNALS:
  void didResignKey();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  VZPopoverWindowFrame* frame_ = nullptr;
  QPointer<QWidget> content_;
  VZPopoverController* controller_ = nullptr;
};

// A window that counts as key while one of its popovers is key.
class VZPopoverParentWindow : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  bool isKeyWindow() const;
  bool isReallyKeyWindow() const { return isActiveWindow(); }
};
