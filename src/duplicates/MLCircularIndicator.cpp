/*
 * Draws and drives a round scan button. Each setter stores its value and calls update. paintEvent
 * draws in an 80 x 80 space scaled to the widget. A left mouse press, Space or Enter goes through
 * click, which toggles the scanning flag unless setNotScan is on and then tells the delegate.
 */
#include "MLCircularIndicator.h"

#include "AppStyle.h"
#include "CommUti.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

MLCircularIndicator::MLCircularIndicator(QWidget* parent) : QWidget(parent) {
  resize(80, 80);
  setCursor(Qt::PointingHandCursor);
  // A round button: Tab reaches it, Space and Enter press it, and its ring is a circle.
  setFocusPolicy(Qt::TabFocus);
  setProperty(AppStyle::kFocusRingRadius, 1000);
}

void MLCircularIndicator::setPercentage(double p) {
  // The percentage is a fraction held between 0 and 1, so 1.5 draws a full ring.
  percentage_ = std::clamp(p, 0.0, 1.0);
  update();
}

void MLCircularIndicator::setIsScaning(bool on) {
  isScaning_ = on;
  update();
}

void MLCircularIndicator::setTextStr(const QString& text) {
  textStr_ = text;
  // The text is also the accessible name, so assistive tools read the button by it.
  setAccessibleName(text);
  update();
}

void MLCircularIndicator::click() {
  // When setButtonEnabled has turned clicks off, nothing changes and the delegate is not told.
  if (!isEnd_) return;
  // With setNotScan on, the delegate gets the current flag unchanged.
  if (!isScan_) isScaning_ = !isScaning_;
  update();
  if (delegate_) delegate_->buttonAction(isScaning_);
}

void MLCircularIndicator::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) click();
}

void MLCircularIndicator::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Only plain keys or keypad keys count, so Shift+Space goes to QWidget. An auto-repeat is
  // swallowed without a click, so holding the key gives one click.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
    if (!e->isAutoRepeat()) click();
    return;
  }
  QWidget::keyPressEvent(e);
}

void MLCircularIndicator::enterEvent(QEnterEvent*) {
  isEntered_ = true;
  update();
}

void MLCircularIndicator::leaveEvent(QEvent*) {
  isEntered_ = false;
  update();
}

void MLCircularIndicator::paintEvent(QPaintEvent*) {
  if (!isVisible()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // A 120 x 100 widget gives s = 100 / 80 = 1.25: the drawing stays round and fits the shorter
  // side.
  const double s = std::min(r.width(), r.height()) / 80.0;  // drawn for 80 points, scaled to the view
  p.scale(s, s);
  const QRectF disc(0, 0, 80, 80);
  p.setPen(Qt::NoPen);
  // The darker hover fill appears only while the button takes clicks and is not scanning.
  if (isEntered_ && !isScaning_ && isEnd_) {
    p.setBrush(QColor(37, 47, 57));
  } else {
    QLinearGradient g(disc.topLeft(), disc.topRight());
    g.setColorAt(0, QColor(56, 64, 78));
    g.setColorAt(1, QColor(49, 56, 70));
    p.setBrush(g);
  }
  p.drawEllipse(disc);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 102, 191, 77), 1));
  p.drawEllipse(QRectF(1, 1, 78, 78));
  if (isScaning_) {
    p.setPen(QPen(QColor(0, 0, 0, 102), 6));
    p.drawEllipse(QRectF(6, 6, 68, 68));
    QPen arc(indicatorColor_, 6);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // From the top, clockwise: Qt's angles run counter-clockwise in sixteenths of a degree.
    const int span = int(percentage_ * 360 * 16);
    // A fraction of 0.25 gives a span of 1440, a quarter turn from the top; the negated span runs
    // clockwise.
    p.drawArc(QRectF(6, 6, 68, 68), 90 * 16, clockwise_ ? -span : span);
  } else {
    p.setPen(QPen(QColor(54, 103, 157, 204), 3));
    p.drawEllipse(QRectF(4, 4, 72, 72));
  }
  p.setPen(QColor(175, 191, 207));
  p.setFont(CommUti::lightFont(14));
  p.drawText(QRectF(6, 30, 68, 20), Qt::AlignCenter | Qt::TextSingleLine, textStr_);
}
