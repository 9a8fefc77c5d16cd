/*
 * Draws a rounded button whose fill comes from a scheme table indexed by the colour type and by a
 * state derived from the enabled, click, press and hover flags. The enter, leave, press and
 * release handlers update those flags and repaint. A left release inside the button while it is
 * enabled runs the stored action. The title is drawn only after setTextWithName has supplied it.
 */
#include "CustemImageButton.h"

#include "Color.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CustemImageButton::CustemImageButton(QWidget* parent) : QWidget(parent) {}

void CustemImageButton::setTextWithName(const QString& title, const QFont& font, quint64 colorType,
                                        const QString& identifier) {
  myColorType_ = colorType;
  titleFont_ = font;
  titleStr_ = title;
  // Until this is set, paintEvent draws the bare button without a title.
  isBeginDraw_ = true;
  setObjectName(identifier);
  update();
}

void CustemImageButton::setButtonEnabled(bool enabled) {
  isEnabled_ = enabled;
  clickEnabled_ = enabled;
  isFocus_ = enabled;
  update();
}

CustemImageButton::State CustemImageButton::state() const {
  // Disabled outranks pressed, and pressed outranks hover.
  if (!isEnabled_ || !clickEnabled_) return State::Disabled;
  if (isTracking_) return State::Pressed;
  if (isFocus_) return State::Hover;
  return State::Normal;
}

QColor CustemImageButton::fillColor(quint64 scheme, State s) {
  struct Row {
    QColor normal, hover, pressed, disabled;
  };
  static const Row rows[] = {
      {getColor(127, 207, 220, 1), getColor(114, 185, 197, 1), getColor(165, 221, 230, 1), getColor(196, 200, 221, 1)},
      {getColor(61, 73, 110, 1), getColor(54, 65, 98, 1), getColor(99, 109, 139, 1), getColor(196, 200, 221, 1)},
      {Qt::white, Qt::white, Qt::white, getColor(213, 212, 213, 0.8f)},
      {Qt::white, Qt::white, Qt::white, getColor(213, 212, 213, 0.8f)},
      {getColor(253, 253, 126, 1), getColor(227, 227, 113, 1), getColor(253, 253, 146, 1), getColor(119, 127, 115, 1)},
      {getColor(240, 149, 28, 1), getColor(240, 149, 28, 1), getColor(240, 149, 28, 1), getColor(240, 149, 28, 1)},
  };
  // Schemes above 5 give an invalid colour, which paintEvent replaces with the palette's window
  // colour.
  if (scheme > 5) return {};
  const Row& r = rows[scheme];
  switch (s) {
    case State::Hover: return r.hover;
    case State::Pressed: return r.pressed;
    case State::Disabled: return r.disabled;
    case State::Normal: break;
  }
  return r.normal;
}

float CustemImageButton::getStringWidthWith(const QString& text, const QFont& font, const QSizeF& size) {
  if (text.isEmpty()) return 0;
  return static_cast<float>(
      QFontMetricsF(font).boundingRect(QRectF(QPointF(0, 0), size), Qt::TextWordWrap, text).width());
}

void CustemImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-point inset keeps the 1-wide antialiased outline inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor fill = fillColor(myColorType_, state());
  QPainterPath path;
  path.addRoundedRect(box, 5, 5);
  p.fillPath(path, fill.isValid() ? fill : palette().color(QPalette::Window));
  if (myColorType_ == 2 || myColorType_ == 3) {
    p.setPen(QPen(myColorType_ == 2 ? getColor(114, 185, 197, 1) : QColor(Qt::gray), 1));
    p.drawRoundedRect(box, 3, 3);
  }
  if (!isBeginDraw_) return;
  const float w = getStringWidthWith(titleStr_, titleFont_, size());
  // The text box is 22 high when the font exceeds 15 in either points or pixels, and 20 otherwise.
  const qreal th = titleFont_.pointSizeF() > 15 || titleFont_.pixelSize() > 15 ? 22 : 20;
  QColor text = Qt::white;
  if (myColorType_ == 2) text = getColor(114, 185, 197, 1);
  if (myColorType_ == 3 || myColorType_ == 4) text = getColor(45, 45, 45, 0.8f);
  p.setPen(text);
  p.setFont(titleFont_);
  // The box starts at the centred position of the measured width and is 5 wider, so left-aligned
  // text is not clipped by rounding in the measurement.
  p.drawText(QRectF((width() - w) / 2, (height() - th) / 2, w + 5, th), Qt::AlignLeft | Qt::AlignVCenter, titleStr_);
}

void CustemImageButton::enterEvent(QEnterEvent*) {
  if (isEnabled_) isFocus_ = true;
  update();
}

void CustemImageButton::leaveEvent(QEvent*) {
  isFocus_ = false;
  update();
}

void CustemImageButton::mousePressEvent(QMouseEvent* e) {
  // With clicks disabled a press neither sets the pressed look nor reaches the base class.
  if (!clickEnabled_) return;
  isTracking_ = isEnabled_;
  update();
  QWidget::mousePressEvent(e);
}

void CustemImageButton::mouseReleaseEvent(QMouseEvent* e) {
  isTracking_ = false;
  update();
  // Pressed state is cleared on any release; the action runs only for a left release inside the
  // bounds while enabled and when an action is set.
  if (isEnabled_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && buttonAction_) {
    buttonAction_();
  }
}
