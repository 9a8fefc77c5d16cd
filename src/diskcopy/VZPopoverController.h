#pragma once
#include "VZPopoverWindow.h"

#include <QObject>
#include <QPointer>
#include <QRect>

class QPropertyAnimation;
class VZPopoverController;

// Optional callbacks of a popover's owner.
class VZPopoverControllerDelegate {
 public:
  virtual ~VZPopoverControllerDelegate() = default;
  virtual bool popoverShouldClose(VZPopoverController*) { return true; }
  virtual void popoverWillShow(VZPopoverController*) {}
  virtual void popoverDidShow(VZPopoverController*) {}
  virtual void popoverWillClose(VZPopoverController*) {}
  virtual void popoverDidClose(VZPopoverController*) {}
};

// A floating panel beside a rectangle of a view with an arrow pointing at it. It opens on the
// preferred side when the panel fits the screen there, else on the opposite side, else below or
// above (where there is more room), else on the preferred side anyway. It can follow the view,
// and closes on Escape, on losing key status and on the application going inactive, each under
// its flag. Coordinates are Qt's (y down): "below" is towards larger y.
class VZPopoverController : public QObject {
  Q_OBJECT
 public:
  // 0 pop, 1 fade in, 2 fade out, 3 fade in and out. Opening and closing animate as fades.
  enum AnimationType { kPop = 0, kFadeIn, kFadeOut, kFadeInOut };

  explicit VZPopoverController(QObject* parent = nullptr);
  explicit VZPopoverController(QWidget* contentView, QObject* parent = nullptr);
  ~VZPopoverController() override;

  void setContentViewController(QWidget* contentView);
  QWidget* contentViewController() const { return content_; }
  void setContentSize(const QSize& size);
  QSize contentSize() const { return contentSize_; }

  void presentPopoverFromRect(const QRect& rect, QWidget* view, unsigned preferredArrowDirection, bool anchors);
  // Closes unless a resign-key while the application is inactive, or the delegate, keeps it open.
  void closePopover(QObject* sender, bool fromResignKey = false);
  void forceClosePopover(QObject* sender);
  void recalculateAndResetArrowDirection();
  // The panel frame (screen coordinates) for a content size and a direction.
  QRect popoverFrameWithSize(const QSize& size, unsigned direction) const;
  // Where the panel goes: that frame slid to lie inside the anchor's window (and its screen) when
  // it is not taller or wider than they are; along the arrow's side the arrow moves with it and
  // still points at the middle of the rectangle.
  QRect placedFrameWithSize(const QSize& size, unsigned direction) const;
  // The area the panel keeps to (screen coordinates): the anchor's window on its screen.
  QRect bounds() const;
  unsigned arrowDirectionWithPreferredArrowDirection(unsigned preferred) const;
  bool popoverIsVisible() const;

  void setDelegate(VZPopoverControllerDelegate* d) { delegate_ = d; }
  VZPopoverWindow* popoverWindow() const { return popoverWindow_; }
  QWidget* positionView() const { return positionView_; }
  QRect screenRect() const { return screenRect_; }
  QColor color() const { return frame()->color(); }
  void setColor(const QColor& c) { frame()->setColor(c); }
  QColor borderColor() const { return frame()->borderColor(); }
  void setBorderColor(const QColor& c) { frame()->setBorderColor(c); }
  QColor topHighlightColor() const { return frame()->topHighlightColor(); }
  void setTopHighlightColor(const QColor& c) { frame()->setTopHighlightColor(c); }
  double borderWidth() const { return frame()->borderWidth(); }
  void setBorderWidth(double w) { frame()->setBorderWidth(w); }
  double cornerRadius() const { return frame()->cornerRadius(); }
  void setCornerRadius(double r) { frame()->setCornerRadius(r); }
  QSizeF arrowSize() const { return frame()->arrowSize(); }
  void setArrowSize(const QSizeF& s) { frame()->setArrowSize(s); }
  unsigned arrowDirection() const { return frame()->arrowDirection(); }
  bool closesWhenEscapeKeyPressed() const { return closesWhenEscapeKeyPressed_; }
  void setClosesWhenEscapeKeyPressed(bool on) { closesWhenEscapeKeyPressed_ = on; }
  bool closesWhenPopoverResignsKey() const { return closesWhenPopoverResignsKey_; }
  void setClosesWhenPopoverResignsKey(bool on) { closesWhenPopoverResignsKey_ = on; }
  bool closesWhenApplicationBecomesInactive() const { return closesWhenApplicationBecomesInactive_; }
  void setClosesWhenApplicationBecomesInactive(bool on) { closesWhenApplicationBecomesInactive_ = on; }
  bool animates() const { return animates_; }
  void setAnimates(bool on) { animates_ = on; }
  int animationType() const { return animationType_; }
  void setAnimationType(int t) { animationType_ = t; }
  // The screen area the panel must fit in (tests set one; else the view's screen).
  void setScreenFrameForTesting(const QRect& r) { testScreen_ = r; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  VZPopoverWindowFrame* frame() const { return popoverWindow_->frameView(); }
  QRect screenFrame() const;
  // Sets the panel's frame for the current direction, and its arrow on the rectangle's middle.
  void place();
  void positionViewFrameChanged();
  void closePopoverAndResetVariables();
  void applicationStateChanged(Qt::ApplicationState state);

  // Parented to the anchor's window while shown, so it may go with that window.
  QPointer<VZPopoverWindow> popoverWindow_;
  QRect screenRect_;
  QRect viewRect_;
  bool closesWhenEscapeKeyPressed_ = true;
  bool closesWhenPopoverResignsKey_ = true;
  bool closesWhenApplicationBecomesInactive_ = false;
  bool animates_ = true;
  int animationType_ = kPop;
  VZPopoverControllerDelegate* delegate_ = nullptr;
  QPointer<QWidget> content_;
  QPointer<QWidget> positionView_;
  QSize contentSize_;
  QRect testScreen_;
  QList<QMetaObject::Connection> observers_;
  QPointer<QPropertyAnimation> fade_;
};
