/*
 * Draws an image-state button whose pixmaps are clipped to the normal image's size and pinned to
 * the bottom-left corner, with drawWithoutImages used when no normal image is named. imagesChanged
 * caches that size, and sizeHint, dstRect and paintEvent all read the cache, so it must run
 * whenever the images change.
 */
#include "TCImageButton.h"

#include "AppStyle.h"
#include "Images.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TCImageButton::TCImageButton(QWidget* parent) : ImageStateButton(parent) { setProperty(AppStyle::kFocusRingRadius, 5); }

void TCImageButton::imagesChanged() { normalSize_ = Images::naturalSize(imageName(kNormal)); }

// With no normal image yet, the hint falls back to 24 by 24.
QSize TCImageButton::sizeHint() const { return normalSize_.isEmpty() ? QSize(24, 24) : normalSize_; }

QRect TCImageButton::dstRect() const {
  // For a 30 pixel high button and a 20 by 20 normal image this gives x 0, y 10, 20 by 20.
  return QRect(QPoint(0, height() - normalSize_.height()), normalSize_);
}

void TCImageButton::setTextWithName(const QString& text, const QRect& frame) {
  auto* label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(frame);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
  QFont f(QStringLiteral("Helvetica"));
  f.setWeight(QFont::Light);
  f.setPixelSize(15);
  label->setFont(f);
  // Clicks pass through the label to the button underneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setText(text);
  label->show();
}

void TCImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (imageName(kNormal).isEmpty()) {
    drawWithoutImages(p);
    return;
  }
  const QString name = stateImage();
  if (name.isEmpty()) return;
  const QPixmap pm = Images::pixmap(name, QSize(), Images::surfaceRatio(p));
  const qreal dpr = pm.devicePixelRatio();
  // The source rect is in device pixels: a 24 by 24 image at ratio 2 with a 20 by 20 normal image
  // gives y 8, width 40 and height 40.
  const QSizeF own = pm.deviceIndependentSize();
  // The source is the lower-left part of the image, as large as the normal image.
  const QRectF source(0, (own.height() - normalSize_.height()) * dpr, normalSize_.width() * dpr,
                      normalSize_.height() * dpr);
  p.drawPixmap(QRectF(dstRect()), pm, source);
}

void TCImageButton::mouseReleaseEvent(QMouseEvent* e) {
  ImageStateButton::mouseReleaseEvent(e);
  // The base handler runs first; the delegate then hears every left-button release the button
  // receives.
  if (delegate_ && e->button() == Qt::LeftButton) delegate_->moushDownInButton(e);
}
