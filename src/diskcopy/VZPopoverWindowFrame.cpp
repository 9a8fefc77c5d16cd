/*
 * Paints the popover's shape: a rounded rectangle inset by the arrow height, with a triangular
 * arrow on the side named by the arrow direction, shifted along that side by arrowShift_. Each
 * setter stores its value and repaints, and all but setColor and setBorderColor skip unchanged
 * values. paintEvent fills and strokes the path from popoverPathWithRect and can add a one-pixel
 * highlight under the top edge.
 */
#include "VZPopoverWindowFrame.h"

#include "Color.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

VZPopoverWindowFrame::VZPopoverWindowFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void VZPopoverWindowFrame::setColor(const QColor& c) {
  color_ = c;
  update();
}

void VZPopoverWindowFrame::setBorderColor(const QColor& c) {
  borderColor_ = c;
  update();
}

void VZPopoverWindowFrame::setBorderWidth(double w) {
  if (w == borderWidth_) return;
  borderWidth_ = w;
  update();
}

void VZPopoverWindowFrame::setCornerRadius(double r) {
  if (r == cornerRadius_) return;
  cornerRadius_ = r;
  update();
}

void VZPopoverWindowFrame::setArrowDirection(unsigned d) {
  if (d == arrowDirection_) return;
  arrowDirection_ = d;
  update();
}

void VZPopoverWindowFrame::setArrowShift(double shift) {
  if (shift == arrowShift_) return;
  arrowShift_ = shift;
  update();
}

void VZPopoverWindowFrame::setArrowSize(const QSizeF& s) {
  if (s == arrowSize_) return;
  arrowSize_ = s;
  update();
}

QRectF VZPopoverWindowFrame::drawingRect() const {
  const QRectF b = rect();
  // An odd integer border width moves the path half a pixel in, so a 1-point stroke lands on whole
  // pixels.
  return (int(borderWidth_) % 2) ? b.adjusted(0.5, 0.5, -0.5, -0.5) : b;
}

QPainterPath VZPopoverWindowFrame::popoverPathWithRect(const QRectF& rect) const {
  const double r = cornerRadius_, w = arrowSize_.width(), h = arrowSize_.height();
  // The corners of the inner rectangle are the centres of the corner arcs.
  const QRectF in = rect.adjusted(r + h, r + h, -(r + h), -(r + h));
  // The arrow keeps to the straight part of its side.
  const double roomX = std::max(0.0, in.width() / 2 - w / 2), roomY = std::max(0.0, in.height() / 2 - w / 2);
  const bool sideways = arrowDirection_ == kVZArrowLeft || arrowDirection_ == kVZArrowRight;
  const double midX = in.center().x() + (sideways ? 0 : std::clamp(arrowShift_, -roomX, roomX));
  const double midY = in.center().y() + (sideways ? std::clamp(arrowShift_, -roomY, roomY) : 0);
  QPainterPath p;
  // Clockwise on screen (y grows downwards): top-left, top edge, top-right, right edge, …
  p.arcMoveTo(QRectF(in.left() - r, in.top() - r, 2 * r, 2 * r), 180);
  p.arcTo(QRectF(in.left() - r, in.top() - r, 2 * r, 2 * r), 180, -90);
  if (arrowDirection_ == kVZArrowUp) {
    // The arrow points are floored to whole pixels.
    p.lineTo(std::floor(midX - w / 2), in.top() - r);
    p.lineTo(std::floor(midX), in.top() - r - h);
    p.lineTo(std::floor(midX + w / 2), in.top() - r);
  }
  p.arcTo(QRectF(in.right() - r, in.top() - r, 2 * r, 2 * r), 90, -90);
  if (arrowDirection_ == kVZArrowRight) {
    p.lineTo(in.right() + r, std::floor(midY - w / 2));
    p.lineTo(in.right() + r + h, std::floor(midY));
    p.lineTo(in.right() + r, std::floor(midY + w / 2));
  }
  p.arcTo(QRectF(in.right() - r, in.bottom() - r, 2 * r, 2 * r), 0, -90);
  if (arrowDirection_ == kVZArrowDown) {
    p.lineTo(std::floor(midX + w / 2), in.bottom() + r);
    p.lineTo(std::floor(midX), in.bottom() + r + h);
    p.lineTo(std::floor(midX - w / 2), in.bottom() + r);
  }
  p.arcTo(QRectF(in.left() - r, in.bottom() - r, 2 * r, 2 * r), 270, -90);
  if (arrowDirection_ == kVZArrowLeft) {
    p.lineTo(in.left() - r, std::floor(midY + w / 2));
    p.lineTo(in.left() - r - h, std::floor(midY));
    p.lineTo(in.left() - r, std::floor(midY - w / 2));
  }
  // Closing the path joins it back to the start of the top-left arc.
  p.closeSubpath();
  return p;
}

void VZPopoverWindowFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = popoverPathWithRect(drawingRect());
  // The fill is drawn only when color_ is a valid colour.
  if (color_.isValid()) p.fillPath(path, getColor(39, 39, 55, 1));
  if (borderWidth_ > 0) {
    QPen pen(getColor(0, 0, 0, 0.3), borderWidth_);
    // Round joins soften the arrow tip and the joins where the arrow meets the edge.
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(path, pen);
  }
  if (topHighlightColor_.isValid()) {
    const double h = arrowSize_.height(), r = cornerRadius_;
    const QRectF b = QRectF(rect()).adjusted(h, h, -h, -h);
    // The line starts half a radius in from the left, one border width below the top edge, and
    // runs the width less one radius.
    const double x = std::floor(b.left() + r / 2), y = b.top() + borderWidth_, len = b.width() - r;
    if (arrowDirection_ == kVZArrowUp) {
      // With an Up arrow the line is split around the arrow, e.g. len 200 and width 20 give two
      // pieces of 90, the second starting at x + 110.
      const double piece = std::floor(len / 2 - arrowSize_.width() / 2);
      p.fillRect(QRectF(x, y, piece, 1), topHighlightColor_);
      p.fillRect(QRectF(std::floor(x + len / 2 + arrowSize_.width() / 2), y, piece, 1), topHighlightColor_);
    } else {
      p.fillRect(QRectF(x, y, len, 1), topHighlightColor_);
    }
  }
}
