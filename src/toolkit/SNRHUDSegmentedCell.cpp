/*
 * Draws a segmented control and turns clicks into segment choices. Painting and hit-testing both
 * use segmentFrames, so layout and clicks agree. paintEvent draws the rounded background, clips to
 * its outline, then draws each segment: the selected one pressed in, the label and optional image
 * centred, and a divider on the right. A press records the enabled segment under the pointer; a
 * release over that same segment selects it and emits segmentChosen.
 */
#include "SNRHUDSegmentedCell.h"

#include "MCAdditions.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
QColor white(qreal level, qreal alpha = 1) { return QColor::fromRgbF(level, level, level, alpha); }

void verticalGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom,
                      const QPainterPath* shape = nullptr) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  if (shape) {
    p.fillPath(*shape, g);
  } else {
    p.fillRect(r, g);
  }
}
}  // namespace

SNRHUDSegmentedCell::SNRHUDSegmentedCell(QWidget* parent) : QWidget(parent) {}

void SNRHUDSegmentedCell::setSegments(const QVector<Segment>& segments) {
  segments_ = segments;
  if (selected_ >= segments_.size()) selected_ = -1;
  update();
}

void SNRHUDSegmentedCell::setSelectedSegment(int index) {
  if (index < -1 || index >= segments_.size() || index == selected_) return;
  selected_ = index;
  update();
}

QVector<QRectF> SNRHUDSegmentedCell::segmentFrames() const {
  QVector<QRectF> frames;
  // Half-point insets put one-point lines on pixel centres; the bottom gives up one more point.
  const QRectF inset = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
  const int n = static_cast<int>(segments_.size());
  qreal x = inset.left();
  for (int i = 0; i < n; ++i) {
    qreal w = segments_[i].width;
    // A zero width is an equal share of the whole inset width after the 3-point gaps. With 100
    // points and 3 segments, each gets (100 - 6) / 3 ≈ 31.33; every segment but the last gets the
    // 3 points added back, so 34.33, 34.33 and 31.33 fill the 100.
    if (w <= 0) w = (inset.width() - (n - 1) * 3) / n;
    if (i < n - 1) w += 3;
    frames.append(QRectF(x, inset.top(), w, inset.height()));
    x += w;
  }
  return frames;
}

QPainterPath SNRHUDSegmentedCell::drawBackground(QPainter& p, const QRectF& frame) const {
  QPainterPath outline;
  outline.addRoundedRect(frame, 3, 3);
  verticalGradient(p, frame, white(0.22), white(0.15), &outline);
  p.setPen(QPen(Qt::black, 1));
  p.drawPath(outline);
  p.save();
  p.setClipPath(outline);
  QPainterPath highlight;
  // The highlight's bottom is pushed frame.height() - 1 below the frame. Clipped to the outline,
  // only its top edge and upper corners show, as a faint line one point down.
  highlight.addRoundedRect(frame.adjusted(0.5, 1, -0.5, frame.height() - 1), 3, 3);
  p.setPen(QPen(white(1, 0.05), 1));
  p.drawPath(highlight);
  p.restore();
  return outline;
}

void SNRHUDSegmentedCell::drawInteriorOfSegment(QPainter& p, int index, const QRectF& frame) const {
  const Segment& s = segments_[index];
  const bool chosen = index == selected_;
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  const qreal labelWidth = p.fontMetrics().horizontalAdvance(s.label);
  const qreal labelHeight = p.fontMetrics().height();
  qreal imageWidth = 0, imageHeight = 0;
  if (!s.image.isNull()) {
    const QSizeF own = s.image.deviceIndependentSize();
    imageWidth = own.width();
    imageHeight = std::min(frame.height() - 10, own.height());
  }
  qreal x;
  if (!s.image.isNull()) {
    // Image and label are centred together with a 5-point gap. For a 16-wide image and a 40-wide
    // label in a frame centred at 50, the image starts at round(50 - 30.5) = 20 and the label at
    // 41.
    x = std::round(frame.center().x() - (labelWidth + imageWidth + 5) / 2);
    p.drawPixmap(QRectF(x, std::round(frame.center().y() - imageHeight / 2), imageWidth, imageHeight).toRect(), s.image);
    x += imageWidth + 5;
  } else {
    x = frame.center().x() - labelWidth / 2;
  }
  const QRect labelRect = QRectF(x, frame.center().y() - labelHeight / 2, labelWidth, labelHeight).toAlignedRect();
  p.setPen(QColor(0, 0, 0, 255));
  // A black copy of the label, offset one point down when the segment is chosen and one point up
  // otherwise, sits under the label drawn next.
  p.drawText(labelRect.translated(0, chosen ? 1 : -1), Qt::AlignCenter, s.label);
  p.setPen(chosen ? white(1) : white(0.7));
  p.drawText(labelRect, Qt::AlignCenter, s.label);
}

void SNRHUDSegmentedCell::drawSegment(QPainter& p, int index, const QRectF& frame) const {
  const int n = static_cast<int>(segments_.size());
  if (index == selected_) {
    verticalGradient(p, frame, white(0.12), white(0.13));
    QPainterPath shape;
    shape.addRect(frame);
    MCAdditions::fillWithInnerShadow(p, shape, Qt::black, 3, QPointF(0, 1));
  }
  drawInteriorOfSegment(p, index, frame);
  if (index == pressed_ && segments_[index].enabled) p.fillRect(frame, QColor(0, 0, 0, 77));
  // No divider is drawn after the selected segment, after the last segment, or just before the
  // selected one, so the pressed-in face has no line on either side.
  if (index != selected_ && index != n - 1 && selected_ != index + 1) {
    const qreal dx = std::round(frame.x() + frame.width() - 1);
    p.fillRect(QRectF(dx, frame.y(), 1, frame.height()), white(1, 0.05));
    verticalGradient(p, QRectF(dx - 1, frame.y(), 1, frame.height()).toAlignedRect(), white(0.16), white(0.12));
  }
}

void SNRHUDSegmentedCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.5);
  const QRectF inset = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
  const QPainterPath outline = drawBackground(p, inset);
  if (segments_.isEmpty()) return;
  p.setClipPath(outline);
  const QVector<QRectF> frames = segmentFrames();
  for (int i = 0; i < frames.size(); ++i) {
    p.save();
    if (isEnabled() && !segments_[i].enabled) p.setOpacity(0.5);
    drawSegment(p, i, frames[i]);
    p.restore();
  }
}

void SNRHUDSegmentedCell::mousePressEvent(QMouseEvent* e) {
  const QVector<QRectF> frames = segmentFrames();
  for (int i = 0; i < frames.size(); ++i) {
    if (frames[i].contains(e->position()) && segments_[i].enabled) pressed_ = i;
  }
  update();
}

void SNRHUDSegmentedCell::mouseReleaseEvent(QMouseEvent* e) {
  const int was = pressed_;
  pressed_ = -1;
  const QVector<QRectF> frames = segmentFrames();
  // Releasing outside the pressed segment cancels the choice; pressed_ is cleared first either
  // way.
  if (was >= 0 && frames[was].contains(e->position())) {
    setSelectedSegment(was);
    Q_EMIT segmentChosen(was);
  }
  update();
}
