#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

// Told by a title strip before its window closes or is minimised. Both are optional.
class TabBarVDelegate {
 public:
  virtual ~TabBarVDelegate() = default;
  virtual void closeWindowAction() {}
  virtual void miniWindowAction() {}
};

// One round window button drawn from "window-button-<idStr>-active|hover|press" and
// "window-button-all-inactive". It follows the process-wide main-window and strip-hover notices,
// whichever window or strip sent them. A disabled button always shows the inactive image so that
// it never looks as if it would act.
class HMTrafficButtonsContainer : public QAbstractButton {
  Q_OBJECT
 public:
  HMTrafficButtonsContainer(const QString& idStr, QWidget* parent);
  QString idStr() const { return idStr_; }
  void setIdStr(const QString& idStr);
  void setActiveState();
  void setInactiveState();
  void hoverIn();
  void hoverOut();
  bool activeState() const { return activeState_; }
  bool hoverState() const { return hoverState_; }
  bool pressedState() const { return pressedState_; }
  // The name of the image the button shows now.
  QString shownImage() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void setup();
  QString idStr_;
  QString shownName_;
  QPixmap shown_;
  bool activeState_ = false;
  bool hoverState_ = false;
  bool pressedState_ = false;
};

// The drawn title strip of a frameless window: close, minimise and zoom at x 0, 18 and 36.
// Minimise is enabled only by setMiniButtonAction(true); zoom is never enabled.
class TabBarView : public QWidget {
  Q_OBJECT
 public:
  explicit TabBarView(QWidget* parent = nullptr);
  void setDelegate(TabBarVDelegate* d) { delegate_ = d; }
  TabBarVDelegate* delegate() const { return delegate_; }
  void setMiniButtonAction(bool enabled);
  HMTrafficButtonsContainer* closeButton() const { return closeButton_; }
  HMTrafficButtonsContainer* minButton() const { return minButton_; }
  HMTrafficButtonsContainer* zoomButton() const { return zoomButton_; }

  // Tells the delegate, then closes the strip's window.
  void clickCloseButton();
  // Tells the delegate, then minimises the strip's window.
  void clickMinimizeButton();
  void clickZoomButton();

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  HMTrafficButtonsContainer* closeButton_;
  HMTrafficButtonsContainer* minButton_;
  HMTrafficButtonsContainer* zoomButton_;
  TabBarVDelegate* delegate_ = nullptr;
};
