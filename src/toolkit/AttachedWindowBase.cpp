/*
 * Places a translucent window beside a point and draws it as a rounded, bordered shape around a
 * hosted view, with room for an arrow. attach stores the placement and look, resolves the
 * automatic side, reparents the view, then lays out and paints. Layout (updateGeometryForView)
 * sizes the window from the view, margin and arrow room and positions it by side. updateBackground
 * renders backgroundPath into a cached pixmap that paintEvent copies. The look setters chain the
 * corner-radius and arrow-base clamps into redisplay, whose resizing_ flag stops resizeEvent from
 * rendering again during that layout.
 */
#include "AttachedWindowBase.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
float half(float v) { return static_cast<float>(v / 2.0); }
}  // namespace

AttachedWindowBase::AttachedWindowBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
  // Lets the pixels outside the drawn shape stay see-through.
  setAttribute(Qt::WA_TranslucentBackground);
}

void AttachedWindowBase::attach(QWidget* view, const QPointF& point, QWidget* inWindow, int side, float distance,
                                const Look& look) {
  view_ = view;
  inWindow_ = inWindow;
  point_ = point;
  distance_ = distance;
  look_ = look;
  // Only the view's size matters here: bestSideForAutomaticPosition reads its width and height
  // before any layout has run.
  viewFrame_ = QRectF(QPointF(0, 0), QSizeF(view->size()));
  side_ = side;
  // Must be resolved before layout, because updateGeometryForView and backgroundPath only know the
  // concrete sides 0–11.
  if (side_ == kAutomatic) side_ = bestSideForAutomaticPosition();
  // Set before updateBackground, which returns without drawing while this is false.
  attached_ = true;
  view->setParent(this);
  updateGeometryForView();
  updateBackground();
  view->show();
}

QRectF AttachedWindowBase::screenArea() const {
  QScreen* screen = nullptr;
  // Uses the screen of the window holding inWindow_ when it has a native handle; the fixed
  // 1920×1080 area is used only when not even a primary screen exists.
  if (inWindow_ && inWindow_->window()->windowHandle()) screen = inWindow_->window()->windowHandle()->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1920, 1080);
}

QRectF AttachedWindowBase::parentArea() const {
  // The frame of inWindow_'s top-level window, so a centred side is refined against the whole host
  // window and not just the widget.
  if (inWindow_) return QRectF(inWindow_->window()->frameGeometry());
  return screenArea();
}

QPointF AttachedWindowBase::pointInFrameCoordinates() const {
  // mapToGlobal takes whole points, so the rounded point is mapped and the fraction lost by
  // rounding is added back; e.g. (10.4, 5.6) maps (10, 6) and then adds (0.4, -0.4).
  if (inWindow_) return QPointF(inWindow_->mapToGlobal(point_.toPoint())) + (point_ - point_.toPoint());
  return point_;
}

float AttachedWindowBase::arrowInset() const {
  // With the defaults (radius 6, base 15, corner beside arrow) this gives 6 + 7.5 = 13.5; with
  // square corners beside the arrow it is just 7.5.
  return (look_.drawsRoundCornerBesideArrow ? look_.cornerRadius : 0.0f) + half(look_.arrowBaseWidth);
}

int AttachedWindowBase::bestSideForAutomaticPosition() const {
  const QRectF screen = screenArea();
  const QRectF parent = parentArea();
  const QPointF p = pointInFrameCoordinates();
  const qreal w = viewFrame_.width() + 2.0 * look_.viewMargin;
  const qreal h = viewFrame_.height() + 2.0 * look_.viewMargin;
  // The window body (w, h) excludes the arrow room, so the arrow height is counted here together
  // with the gap.
  const float reach = static_cast<float>(look_.arrowHeight + distance_);
  const qreal a = arrowInset();

  int side;
  // Sides are tried in order below, right, left, above; when none fits, below is used anyway.
  if (p.y() + h + reach <= screen.bottom()) {
    side = 1;
  } else if (p.x() + w + reach < screen.right()) {
    side = 2;
  } else if (p.x() - w - reach >= screen.left()) {
    side = 0;
  } else if (p.y() - h - reach > screen.top()) {
    side = 3;
  } else {
    side = 1;
  }
  const qreal halfW = half(static_cast<float>(w));
  const qreal halfH = half(static_cast<float>(h));
  // Only a centred side is refined, and only when the end-placed variant still fits the screen:
  // e.g. below (1) becomes 11 (extending rightward) when half the window would pass the parent's
  // left edge.
  if (side == 1 || side == 3) {
    if (p.x() - halfW < parent.left() && p.x() + w - a < screen.right()) {
      side = side == 1 ? 11 : 9;
    } else if (p.x() + halfW >= parent.right() && p.x() - w + a >= screen.left()) {
      side = side == 1 ? 10 : 8;
    }
  } else if (side == 0 || side == 2) {
    if (p.y() + halfH > parent.bottom() && p.y() - h + a > screen.top()) {
      side = side == 0 ? 4 : 6;
    } else if (p.y() - halfH <= parent.top() && p.y() + h - a <= screen.bottom()) {
      side = side == 0 ? 5 : 7;
    }
  }
  return side;
}

void AttachedWindowBase::updateGeometryForView() {
  if (!view_) return;
  const qreal m = look_.viewMargin;
  const qreal ah = look_.arrowHeight;
  const QSizeF vs = view_->size();
  // The view sits inside the margin; for a side whose arrow room is on the left or top it is
  // shifted again below.
  viewFrame_ = QRectF(QPointF(m, m), vs);
  qreal W = vs.width() + 2 * m;
  qreal H = vs.height() + 2 * m;
  // Example: a 100×50 view, margin 1, arrow height 10, side 1 gives W = 102, H = 62 and the view
  // at (1, 11).
  switch (side_) {
    case 0: case 4: case 5: W += ah; break;
    case 2: case 6: case 7: W += ah; viewFrame_.moveLeft(viewFrame_.left() + ah); break;
    case 1: case 10: case 11: H += ah; viewFrame_.moveTop(viewFrame_.top() + ah); break;
    case 3: case 8: case 9: H += ah; break;
    default: break;
  }
  const QPointF p = pointInFrameCoordinates();
  const qreal d = distance_;
  const qreal a = arrowInset();
  const qreal halfW = half(static_cast<float>(W));
  const qreal halfH = half(static_cast<float>(H));
  // For end-placed sides the offset a puts the point about arrowInset in from the window's near
  // end, where backgroundPath draws the arrow.
  QPointF o = p;
  switch (side_) {
    case 0: o = {p.x() - W - d, p.y() - halfH}; break;
    case 1: o = {p.x() - halfW, p.y() + d}; break;
    case 2: o = {p.x() + d, p.y() - halfH}; break;
    case 3: o = {p.x() - halfW, p.y() - H - d}; break;
    case 4: o = {p.x() - W - d, p.y() + a - H}; break;
    case 5: o = {p.x() - W - d, p.y() - a}; break;
    case 6: o = {p.x() + d, p.y() + a - H}; break;
    case 7: o = {p.x() + d, p.y() - a}; break;
    case 8: o = {p.x() - (W - a), p.y() - H - d}; break;
    case 9: o = {p.x() - a, p.y() - H - d}; break;
    case 10: o = {p.x() - (W - a), p.y() + d}; break;
    case 11: o = {p.x() - a, p.y() + d}; break;
    default: break;
  }
  // Both rectangles are rounded to whole points here, so fractional origins from the point or the
  // halves do not survive.
  setGeometry(QRectF(o, QSizeF(W, H)).toRect());
  view_->setGeometry(viewFrame_.toRect());
}

QPainterPath AttachedWindowBase::backgroundPath() const {
  const qreal m = look_.viewMargin;
  // c is the body without arrow room, since viewFrame_ was shifted past that room in
  // updateGeometryForView.
  const QRectF c = viewFrame_.adjusted(-m, -m, m, m);
  // Each edge is pulled inside the body by at least half a point and onto a whole coordinate; e.g.
  // a left of 0 gives minX 1 and a right of 102 gives maxX 101.
  const qreal minX = std::ceil(c.left() + 0.5), maxX = std::floor(c.right() - 0.5);
  const qreal minY = std::ceil(c.top() + 0.5), maxY = std::floor(c.bottom() - 0.5);
  const qreal midX = c.left() + c.width() / 2, midY = c.top() + c.height() / 2;
  const qreal r = look_.cornerRadius, b = look_.arrowBaseWidth, ah = look_.arrowHeight;
  const bool beside = look_.drawsRoundCornerBesideArrow;
  // A corner is rounded when the radius is positive and either corners beside the arrow are drawn
  // or the side is not one of the listed end-placed sides whose arrow starts at that corner.
  auto rounded = [&](std::initializer_list<int> squareSides) {
    if (r <= 0) return false;
    if (beside) return true;
    return std::find(squareSides.begin(), squareSides.end(), side_) == squareSides.end();
  };
  const bool tl = rounded({7, 11}), tr = rounded({5, 10}), br = rounded({4, 8}), bl = rounded({6, 9});
  const int s = side_;

  QPainterPath path;
  // Without an arrow the tip is skipped and the edge stays straight, while the window still keeps
  // the arrow room.
  auto arrow = [&](QPointF tip, QPointF end) {
    if (!look_.hasArrow) return;
    path.lineTo(tip);
    path.lineTo(end);
  };
  // Top edge, left to right; the arrow points up.
  const qreal topStart = minX + (tl ? r : 0), topEnd = maxX - (tr ? r : 0);
  path.moveTo(topStart, minY);
  if (s == 1 || s == 10 || s == 11) {
    // Side 11 starts the arrow right after the corner, 1 centres it, and 10 ends it at the corner;
    // e.g. midX 51 and base 15 give cx 43.5 and a tip at (51, minY − 10).
    const qreal cx = s == 11 ? topStart : s == 1 ? midX - b / 2 : topEnd - b;
    path.lineTo(cx, minY);
    arrow({cx + b / 2, minY - ah}, {cx + b, minY});
    path.lineTo(cx + b, minY);
  }
  path.lineTo(topEnd, minY);
  if (tr) path.arcTo(QRectF(maxX - 2 * r, minY, 2 * r, 2 * r), 90, -90);
  // Right edge, downward; the arrow points right.
  const qreal rightStart = minY + (tr ? r : 0), rightEnd = maxY - (br ? r : 0);
  path.lineTo(maxX, rightStart);
  if (s == 0 || s == 4 || s == 5) {
    const qreal cy = s == 5 ? rightStart : s == 0 ? midY - b / 2 : rightEnd - b;
    path.lineTo(maxX, cy);
    arrow({maxX + ah, cy + b / 2}, {maxX, cy + b});
    path.lineTo(maxX, cy + b);
  }
  path.lineTo(maxX, rightEnd);
  if (br) path.arcTo(QRectF(maxX - 2 * r, maxY - 2 * r, 2 * r, 2 * r), 0, -90);
  // Bottom edge, right to left; the arrow points down.
  const qreal bottomStart = maxX - (br ? r : 0), bottomEnd = minX + (bl ? r : 0);
  path.lineTo(bottomStart, maxY);
  if (s == 3 || s == 8 || s == 9) {
    const qreal cx = s == 8 ? bottomStart : s == 3 ? midX + b / 2 : bottomEnd + b;
    path.lineTo(cx, maxY);
    arrow({cx - b / 2, maxY + ah}, {cx - b, maxY});
    path.lineTo(cx - b, maxY);
  }
  path.lineTo(bottomEnd, maxY);
  if (bl) path.arcTo(QRectF(minX, maxY - 2 * r, 2 * r, 2 * r), 270, -90);
  // Left edge, upward; the arrow points left.
  const qreal leftStart = maxY - (bl ? r : 0), leftEnd = minY + (tl ? r : 0);
  path.lineTo(minX, leftStart);
  if (s == 2 || s == 6 || s == 7) {
    const qreal cy = s == 6 ? leftStart : s == 2 ? midY + b / 2 : leftEnd + b;
    path.lineTo(minX, cy);
    arrow({minX - ah, cy - b / 2}, {minX, cy - b});
    path.lineTo(minX, cy - b);
  }
  path.lineTo(minX, leftEnd);
  if (tl) path.arcTo(QRectF(minX, minY, 2 * r, 2 * r), 180, -90);
  path.closeSubpath();
  return path;
}

// The shape is drawn once into a pixmap and only redrawn when geometry or look change.
void AttachedWindowBase::updateBackground() {
  if (!attached_) return;
  const QSize s = size();
  const qreal dpr = devicePixelRatioF();
  // The pixmap is sized in device pixels so the shape stays sharp on high-density screens; it is
  // filled with transparency so everything outside the path stays clear.
  QPixmap pm(s * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = backgroundPath();
    // Clipping to the path cuts away the outer half of the border pen, so a pen twice borderWidth
    // wide shows exactly borderWidth inside the shape.
    p.setClipPath(path);
    // An image set by setBackgroundImage takes precedence over the fill colour.
    p.fillPath(path, fillImage_.isNull() ? QBrush(look_.fill) : QBrush(fillImage_));
    if (look_.borderWidth > 0) {
      p.setPen(QPen(look_.border, 2.0 * look_.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
      p.drawPath(path);
    }
  }
  background_ = pm;
  update();
}

void AttachedWindowBase::redisplay() {
  // The flag blocks re-entry and tells resizeEvent that this call will redraw after setGeometry
  // has resized the window.
  if (resizing_) return;
  resizing_ = true;
  updateGeometryForView();
  updateBackground();
  resizing_ = false;
}

void AttachedWindowBase::paintEvent(QPaintEvent*) {
  if (background_.isNull()) return;
  QPainter p(this);
  // Source mode copies the pixmap's alpha, so transparent areas replace whatever was painted
  // before instead of blending with it.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawPixmap(0, 0, background_);
}

void AttachedWindowBase::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Redraws only when the cached pixmap's logical size no longer matches, e.g. after a resize made
  // from outside.
  if (attached_ && !resizing_ && background_.size() / background_.devicePixelRatio() != size()) {
    resizing_ = true;
    updateBackground();
    resizing_ = false;
  }
}

void AttachedWindowBase::setPoint(const QPointF& point, int side) {
  point_ = point;
  side_ = side;
  updateGeometryForView();
  updateBackground();
}

void AttachedWindowBase::setBackgroundColor(const QColor& color) {
  // Nothing happens only when the colour is unchanged and no image is set; otherwise the image is
  // dropped so the colour shows.
  if (color == look_.fill && fillImage_.isNull()) return;
  look_.fill = color;
  fillImage_ = QPixmap();
  updateBackground();
}

void AttachedWindowBase::setBackgroundImage(const QPixmap& image) {
  // A null image is ignored; setBackgroundColor is the way back to a plain fill.
  if (image.isNull()) return;
  fillImage_ = image;
  updateBackground();
}

void AttachedWindowBase::setBorderColor(const QColor& color) {
  if (color == look_.border) return;
  look_.border = color;
  updateBackground();
}

void AttachedWindowBase::setBorderWidth(float width) {
  if (width == look_.borderWidth) return;
  // The border must fit inside the margin; e.g. a margin of 1 turns a width of 3 into 1.
  look_.borderWidth = std::min(width, look_.viewMargin);
  updateBackground();
}

void AttachedWindowBase::setViewMargin(float margin) {
  if (margin == look_.viewMargin) return;
  look_.viewMargin = std::max(margin, 0.0f);
  // Re-running the radius setter re-clamps the radius and then the arrow base against the new
  // margin, and ends in a full redisplay.
  setCornerRadius(look_.cornerRadius);
}

void AttachedWindowBase::setCornerRadius(float radius) {
  const float viewMin = static_cast<float>(std::min(viewFrame_.width(), viewFrame_.height()));
  // Example: a 100×50 view, margin 1 and base 15 allow a radius of up to (50 + 2 − 15) / 2 = 18.5;
  // a negative limit becomes 0.
  const float maxRadius = (viewMin + 2 * look_.viewMargin - look_.arrowBaseWidth) / 2;
  look_.cornerRadius = std::clamp(radius, 0.0f, std::max(maxRadius, 0.0f));
  setArrowBaseWidth(look_.arrowBaseWidth);
}

void AttachedWindowBase::setArrowBaseWidth(float width) {
  const float viewMin = static_cast<float>(std::min(viewFrame_.width(), viewFrame_.height()));
  // Example: a 100×50 view with margin 1 and radius 6 allows 52 − 6 = 46, or 40 when the corners
  // beside the arrow are rounded; there is no lower bound.
  float maxWidth = viewMin + 2 * look_.viewMargin - look_.cornerRadius;
  if (look_.drawsRoundCornerBesideArrow) maxWidth -= look_.cornerRadius;
  look_.arrowBaseWidth = std::min(width, maxWidth);
  redisplay();
}

void AttachedWindowBase::setArrowHeight(float height) {
  if (height == look_.arrowHeight) return;
  look_.arrowHeight = height;
  // A full redisplay is needed because the arrow room changes the window's size and the view's
  // offset.
  redisplay();
}

void AttachedWindowBase::setHasArrow(bool hasArrow) {
  if (hasArrow == look_.hasArrow) return;
  look_.hasArrow = hasArrow;
  // Only the drawing changes, since the arrow room is reserved either way.
  updateBackground();
}

void AttachedWindowBase::setDrawsRoundCornerBesideArrow(bool draws) {
  if (draws == look_.drawsRoundCornerBesideArrow) return;
  look_.drawsRoundCornerBesideArrow = draws;
  // arrowInset depends on this flag, so end-placed sides move and need a new layout.
  redisplay();
}
