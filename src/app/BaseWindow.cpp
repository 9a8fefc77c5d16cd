/*
 * A frameless, translucent, fixed-size window that paints its own dark rounded background and
 * holds a content widget masked to the same 8-pixel corners. Pressing the left button records the
 * offset of the pointer from the window's corner, and moving the mouse then keeps that offset.
 * Closing the window emits windowWillClose before the close is accepted.
 */
#include "BaseWindow.h"

#include "FocusChain.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kRadius = 8;

// Rounds the corners of the content by masking what it paints.
class RoundedContent : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent*) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // A polygon mask cuts hard edges, unlike the antialiased background painted under it.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
};
}  // namespace

BaseWindow::BaseWindow(const QSize& contentSize, QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(contentSize);
  content_ = new RoundedContent(this);
  content_->setGeometry(0, 0, contentSize.width(), contentSize.height());
}

void BaseWindow::closeEvent(QCloseEvent* e) {
  Q_EMIT windowWillClose();
  e->accept();
}

void BaseWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    dragging_ = true;
    // For example, a press at (500,300) on a window at (400,200) stores (100,100), so a move to
    // (520,310) places the window at (420,210).
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
  }
}

void BaseWindow::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
}

void BaseWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(25, 25, 38));
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

bool BaseWindow::focusNextPrevChild(bool next) { return FocusChain::focusNext(this, next); }
