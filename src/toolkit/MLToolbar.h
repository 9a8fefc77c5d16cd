#pragma once
#include "MLGlassView.h"

class HMTrafficButtonsContainer;

// A strip with the three window buttons in a row (x 8, 10 + w, 12 + 2w, 15 points from the top) or
// a column; hovering the buttons' area lights every strip's buttons, like TabBarView.
class MLToolbar : public MLGlassView {
  Q_OBJECT
 public:
  explicit MLToolbar(QWidget* parent = nullptr);
  void setVerticalButtons(bool vertical);
  bool verticalButtons() const { return verticalButtons_; }
  void setHiddenButtons(bool hidden);
  bool hiddenButtons() const { return hiddenButtons_; }
  void setJustClose(bool justClose);
  bool justClose() const { return justClose_; }
  HMTrafficButtonsContainer* closeButton() const { return buttons_[0]; }
  HMTrafficButtonsContainer* minimizeButton() const { return buttons_[1]; }
  HMTrafficButtonsContainer* maximizeButton() const { return buttons_[2]; }
  // The hover area of the buttons.
  QRect trackingArea() const { return trackingArea_; }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void placeButtons();
  void createTrackingArea();
  HMTrafficButtonsContainer* buttons_[3];
  bool verticalButtons_ = false;
  bool hiddenButtons_ = false;
  bool justClose_ = false;
  bool inside_ = false;
  QRect trackingArea_;
};
