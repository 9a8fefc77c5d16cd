/*
 * Declares a frameless window whose drawn title bar and window buttons are set up through
 * properties. Each layout property relayouts at once, and only when its value changes. The title
 * and colour properties store their value and repaint the window. The remaining flags only store
 * their value and take effect at the next layout. Buttons live in two parallel slot arrays, own
 * and user, each indexed close, minimise, zoom.
 */
#pragma once
#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>

class TCWindowButton;
class VZTitlebarContainer;
class VZTitlebarView;

// A frameless window with a drawn title bar (VZTitlebarView in a VZTitlebarContainer) and its
// window buttons laid out in a row (or a column) inside the bar. Buttons given with setCloseButton
// and its siblings take the place of the window's own.
class TCImageWindow : public QWidget {
  Q_OBJECT
 public:
  using TitleBarDrawingBlock = std::function<void(QPainter&, bool drawsAsMain, const QRectF&, const QPainterPath&)>;

  explicit TCImageWindow(QWidget* parent = nullptr);

  double titleBarHeight() const { return titleBarHeight_; }
  // Also relayouts the bar, the buttons and the content when the height changes.
  void setTitleBarHeight(double h);
  VZTitlebarView* titleBarView() const { return titleBarView_; }
  // Takes the new view into the title bar container and deletes the previous one.
  void setTitleBarView(VZTitlebarView* view);
  VZTitlebarContainer* titleBarContainer() const { return titleBarContainer_; }
  QWidget* contentView() const { return content_; }

  bool centerTrafficLightButtons() const { return centerTrafficLightButtons_; }
  void setCenterTrafficLightButtons(bool v) { if (v != centerTrafficLightButtons_) { centerTrafficLightButtons_ = v; layoutTrafficLightsAndContent(); } }
  bool verticalTrafficLightButtons() const { return verticalTrafficLightButtons_; }
  void setVerticalTrafficLightButtons(bool v) { if (v != verticalTrafficLightButtons_) { verticalTrafficLightButtons_ = v; layoutTrafficLightsAndContent(); } }
  double trafficLightButtonsLeftMargin() const { return trafficLightButtonsLeftMargin_; }
  void setTrafficLightButtonsLeftMargin(double v) { if (v != trafficLightButtonsLeftMargin_) { trafficLightButtonsLeftMargin_ = v; layoutTrafficLightsAndContent(); } }
  double trafficLightButtonsTopMargin() const { return trafficLightButtonsTopMargin_; }
  // The top margin is used only when the buttons are not centred.
  void setTrafficLightButtonsTopMargin(double v) { if (v != trafficLightButtonsTopMargin_) { trafficLightButtonsTopMargin_ = v; layoutTrafficLightsAndContent(); } }
  double trafficLightSeparation() const { return trafficLightSeparation_; }
  void setTrafficLightSeparation(double v) { if (v != trafficLightSeparation_) { trafficLightSeparation_ = v; layoutTrafficLightsAndContent(); } }
  double topButtonMoveUp() const { return topButtonMoveUp_; }
  // Subtracted from y in the row layout only; the column layout ignores it.
  void setTopButtonMoveUp(double v) { if (v != topButtonMoveUp_) { topButtonMoveUp_ = v; layoutTrafficLightsAndContent(); } }
  bool showsTitle() const { return showsTitle_; }
  // Repaints the window itself, not the title bar view.
  void setShowsTitle(bool v) { showsTitle_ = v; update(); }
  bool showsTitleInFullscreen() const { return showsTitleInFullscreen_; }
  void setShowsTitleInFullscreen(bool v) { showsTitleInFullscreen_ = v; }
  bool hideTitleBarInFullScreen() const { return hideTitleBarInFullScreen_; }
  // Stored only; it applies at the next layout, such as the next window-state change or resize.
  void setHideTitleBarInFullScreen(bool v) { hideTitleBarInFullScreen_ = v; }
  bool showsBaselineSeparator() const { return showsBaselineSeparator_; }
  void setShowsBaselineSeparator(bool v) { showsBaselineSeparator_ = v; }
  QColor titleTextColor() const { return titleTextColor_; }
  void setTitleTextColor(const QColor& c) { titleTextColor_ = c; update(); }
  QColor inactiveTitleTextColor() const { return inactiveTitleTextColor_; }
  void setInactiveTitleTextColor(const QColor& c) { inactiveTitleTextColor_ = c; update(); }
  const TitleBarDrawingBlock& titleBarDrawingBlock() const { return titleBarDrawingBlock_; }
  void setTitleBarDrawingBlock(TitleBarDrawingBlock b) { titleBarDrawingBlock_ = std::move(b); update(); }

  // Passing nullptr gives the slot back to the window's own button.
  void setCloseButton(TCWindowButton* b);
  void setMinimizeButton(TCWindowButton* b);
  void setZoomButton(TCWindowButton* b);
  // The user button when one is set and still alive, else the window's own button.
  QWidget* closeButton() const;
  QWidget* minimizeButton() const;
  QWidget* zoomButton() const;

  // Where a sheet goes: just below the title bar, keeping the proposed x, width and height.
  QRect sheetRect(const QRect& proposed) const;
  // Public so that callers can relayout after changing a setting that only stores its value.
  void layoutTrafficLightsAndContent();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void setUserButton(int index, TCWindowButton* b, std::function<void()> action);
  void performZoom();
  // Default 22; the content starts this far down unless the bar is hidden in full screen.
  double titleBarHeight_ = 22;
  double cachedTitleBarHeight_ = 22;
  VZTitlebarContainer* titleBarContainer_;
  VZTitlebarView* titleBarView_;
  QWidget* content_;
  // The window's own buttons, created in the constructor and never replaced.
  QWidget* ownButtons_[3];
  // Guarded pointers that turn null when the user button is destroyed.
  QPointer<TCWindowButton> userButtons_[3];
  bool showsBaselineSeparator_ = true;
  // When true, the buttons are vertically centred in the bar; otherwise they are placed at
  // trafficLightButtonsTopMargin_.
  bool centerTrafficLightButtons_ = true;
  bool verticalTrafficLightButtons_ = false;
  bool hideTitleBarInFullScreen_ = false;
  bool showsTitle_ = false;
  bool showsTitleInFullscreen_ = false;
  // The x of every button in the column layout, and of the first button in the row layout.
  double trafficLightButtonsLeftMargin_ = 8;
  double trafficLightButtonsTopMargin_ = 3;
  // The gap between buttons in the row layout; the column layout uses 2 less.
  double trafficLightSeparation_ = 6;
  double topButtonMoveUp_ = 0;
  QColor titleTextColor_, inactiveTitleTextColor_;
  TitleBarDrawingBlock titleBarDrawingBlock_;
};
