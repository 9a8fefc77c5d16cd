#include "TextImageButton.h"

#include "AppStyle.h"
#include "Color.h"
#include "CommUti.h"
#include "Images.h"

#include <QLabel>
#include <QPainter>
#include <cmath>

void drawStretchedImage(QPainter& painter, const QRect& target, const QString& name) {
  const QSize natural = Images::naturalSize(name);
  if (natural.isEmpty() || target.isEmpty()) return;
  const qreal dpr = Images::surfaceRatio(painter);
  // Everything below is worked out in the surface's own pixels: the artwork is rendered at its
  // natural width and the target's height, cut into two ends and a middle on whole pixels, and
  // put together into one picture of exactly the target's size, drawn in a single piece. Cuts
  // in logical units would take only part of a picture rendered at a ratio above 1.
  const QPixmap art = Images::pixmap(name, QSize(natural.width(), target.height()), dpr);
  if (art.isNull()) return;
  const QSize out(int(std::ceil(target.width() * dpr)), int(std::ceil(target.height() * dpr)));
  const int corner = qMin(natural.width() / 2, qMin(natural.height(), target.height()) / 2);
  const int end = qMin(int(std::lround(corner * dpr)), qMin(art.width(), out.width()) / 2);
  QPixmap whole(out);
  whole.fill(Qt::transparent);
  {
    QPainter p(&whole);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int h = out.height();
    const int middle = out.width() - 2 * end;
    p.drawPixmap(QRect(0, 0, end, h), art, QRect(0, 0, end, art.height()));
    if (middle > 0)
      p.drawPixmap(QRect(end, 0, middle, h), art, QRect(end, 0, art.width() - 2 * end, art.height()));
    p.drawPixmap(QRect(out.width() - end, 0, end, h), art, QRect(art.width() - end, 0, end, art.height()));
  }
  whole.setDevicePixelRatio(dpr);
  painter.drawPixmap(QRectF(target.topLeft(), QSizeF(out) / dpr), whole, QRectF(whole.rect()));
}

TextImageButton::TextImageButton(QWidget* parent) : ImageStateButton(parent) {}

void TextImageButton::setTextWithName(const QString& title, float fontSize) {
  if (!textField_) {
    const int h = fontSize >= 14 ? 18 : 15;
    const bool regular = fontSize == 16 || imageName(kNormal) == QLatin1String("btn_pril_normal");
    textField_ = new QLabel(this);
    textField_->setTextFormat(Qt::PlainText);
    textField_->setAlignment(Qt::AlignCenter);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A label inside a button would otherwise draw in the button's text colour.
    textField_->setForegroundRole(QPalette::WindowText);
    textField_->setFont(regular ? CommUti::regularFont(fontSize) : CommUti::lightFont(fontSize));
    textField_->setGeometry(0, (height() - h) / 2 + 1, width(), h);
    applyTitleAlpha(look().titleAlpha);
    textField_->show();
  }
  textField_->setText(title);
  setText(title);
  setFocusPolicy(Qt::TabFocus);
  setProperty(AppStyle::kFocusRingRadius, 1000);  // a pill, as the button
  update();
}

TextImageButton::Look TextImageButton::look() const {
  const QString normal = imageName(kNormal);
  const bool strong = normal == QLatin1String("btn_secl_normal") || normal == QLatin1String("btn_pril_normal") ||
                      normal == QLatin1String("btn_main");
  const float styleAlpha = strong ? 1.0f : 0.7f;
  if (normal.isEmpty()) return {QString(), styleAlpha};
  const QString image = stateImage();
  switch (state()) {
    case State::Disabled:
      return {image, 0.3f};
    case State::Pressed:
      if (image.isEmpty()) return {QString(), styleAlpha};
      return {image, image == QLatin1String("btn_secl_press") ? 1.0f : 0.4f};
    case State::Hover:
      if (image.isEmpty()) return {QString(), styleAlpha};
      return {image, 1.0f};
    case State::Normal:
      break;
  }
  return {image, styleAlpha};
}

void TextImageButton::applyTitleAlpha(float alpha) {
  if (!textField_ || alpha == titleAlpha_) return;
  titleAlpha_ = alpha;
  QPalette pal = textField_->palette();
  pal.setColor(QPalette::WindowText, getColor(255, 255, 255, alpha));
  textField_->setPalette(pal);
}

void TextImageButton::paintEvent(QPaintEvent*) {
  const Look l = look();
  applyTitleAlpha(l.titleAlpha);
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (imageName(kNormal).isEmpty()) {
    drawWithoutImages(p);
    return;
  }
  if (!l.image.isEmpty()) drawStretchedImage(p, rect(), l.image);
}
