#pragma once
#include <QColor>
#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

// Arrow directions of a popover: where the arrow points, and so on which side of its rectangle
// the popover lies. 0 none; 1 left (popover to the right); 2 right (to the left); 3 up (below);
// 4 down (above).
enum VZPopoverArrowDirection : unsigned { kVZArrowUndefined = 0, kVZArrowLeft, kVZArrowRight, kVZArrowUp, kVZArrowDown };

// The drawing behind a popover: a rounded body inset by the arrow's height on every side and an
// arrow that reaches the edge on the side facing the rectangle. Whatever colours are set, a set
// colour fills in 39/39/55 and a border strokes in black at 0.3 (the look of the one popover the
// program shows).
class VZPopoverWindowFrame : public QWidget {
  Q_OBJECT
 public:
  explicit VZPopoverWindowFrame(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& c);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& c);
  QColor topHighlightColor() const { return topHighlightColor_; }
  void setTopHighlightColor(const QColor& c) { topHighlightColor_ = c; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  unsigned arrowDirection() const { return arrowDirection_; }
  void setArrowDirection(unsigned d);
  QSizeF arrowSize() const { return arrowSize_; }
  void setArrowSize(const QSizeF& s);
  // How far the arrow's point lies from the middle of its side (right or down positive), as far as
  // the straight part of the side allows.
  double arrowShift() const { return arrowShift_; }
  void setArrowShift(double shift);

  // The rectangle drawing starts from: the bounds, inset by half a point for an odd border.
  QRectF drawingRect() const;
  QPainterPath popoverPathWithRect(const QRectF& rect) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor color_ = QColor::fromRgbF(0, 0, 0, 0.8f);
  QColor borderColor_;
  QColor topHighlightColor_;
  double borderWidth_ = 0;
  double cornerRadius_ = 4;
  unsigned arrowDirection_ = kVZArrowLeft;
  QSizeF arrowSize_{23, 12};
  double arrowShift_ = 0;
};
