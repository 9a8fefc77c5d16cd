#pragma once
#include <QScrollBar>
#include <QTimer>

class QPropertyAnimation;

// A vertical scroller drawn as a thin rounded knob (8 points, 76/78/104) with no track. It shows
// at full opacity while the list scrolls or the pointer is over it and fades out 1.5 s after the
// last change (0.3 s fade); a new change restarts that wait, so only one fade is ever pending.
class RFOverlayScroller : public QScrollBar {
  Q_OBJECT
  Q_PROPERTY(qreal knobOpacity READ knobOpacity WRITE setKnobOpacity)
 public:
  static constexpr int kWidth = 16;
  static constexpr int kFadeDelayMs = 1500;
  static constexpr int kFadeMs = 300;
  static constexpr qreal kFadedOpacity = 0.0;

  explicit RFOverlayScroller(QWidget* parent = nullptr);
  // True only for this class itself, not for subclasses.
  virtual bool isCompatibleWithOverlayScrollers() const;
  static int zeroWidth() { return 0; }
  qreal knobOpacity() const { return opacity_; }
  void setKnobOpacity(qreal opacity);
  bool isFadePending() const { return fadeTimer_.isActive(); }
  // The knob's rectangle inside the scroller.
  QRectF knobRect() const;
  void fadeOut();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void valueChanged();
  void animateTo(qreal opacity, int ms);
  QTimer fadeTimer_;
  QPropertyAnimation* animation_;
  qreal opacity_ = 1.0;
};
