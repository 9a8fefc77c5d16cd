#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

// Told by a title strip before its window closes or is minimised.
class TabBarVDelegate {
 public:
  virtual ~TabBarVDelegate() = default;
  virtual void closeWindowAction() {}
  virtual void miniWindowAction() {}
};

// One round window button drawn from "window-button-<id>-active|hover|press" and
// "window-button-all-inactive".
class HMTrafficButtonsContainer : public QAbstractButton {
  Q_OBJECT
 public:
  HMTrafficButtonsContainer(const QString& idStr, QWidget* parent);
  QString idStr() const { return idStr_; }
  void setActiveState();
  void setInactiveState();
  void hoverIn();
  void hoverOut();
  bool activeState() const { return activeState_; }
  bool hoverState() const { return hoverState_; }
  QString shownImage() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString idStr_;
  bool activeState_ = false;
  bool hoverState_ = false;
  bool pressedState_ = false;
};

// The drawn title strip of a frameless window: close, minimise and zoom.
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

  void clickCloseButton();
  void clickMinimizeButton();
  void clickZoomButton();

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HMTrafficButtonsContainer* closeButton_;
  HMTrafficButtonsContainer* minButton_;
  HMTrafficButtonsContainer* zoomButton_;
  TabBarVDelegate* delegate_ = nullptr;
};
