/*
 * Draws a text button with a small add icon at its lower left. The first setTextWithName call
 * creates a title label pinned near the bottom edge. Every call sets the text and places a 10×12
 * icon label at x 10. On each paint, the label is recoloured white at titleAlpha. The button then
 * draws either the fallback look or the current state's image, stretched by drawStretchedImage
 * from TextImageButton.
 */
#include "TextIconImageBtton.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "TextImageButton.h"

#include <QLabel>
#include <QPainter>

TextIconImageBtton::TextIconImageBtton(QWidget* parent) : ImageStateButton(parent) {}

void TextIconImageBtton::setTextWithName(const QString& title, float fontSize) {
  if (!textField_) {
    // For a 32-high button and font 12, h is 16, so the label sits at y 32−2−16 = 14 and starts 15
    // px in, to clear the icon.
    const int h = fontSize < 16 ? 16 : 17;
    textField_ = new QLabel(this);
    textField_->setTextFormat(Qt::PlainText);
    textField_->setAlignment(Qt::AlignCenter);
    textField_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A label inside a button would otherwise draw in the button's text colour.
    textField_->setForegroundRole(QPalette::WindowText);
    // Only a size of exactly 16 gets the regular weight; every other size, 16.5 included, gets
    // light.
    textField_->setFont(fontSize == 16 ? CommUti::regularFont(fontSize) : CommUti::lightFont(fontSize));
    textField_->setGeometry(15, height() - 2 - h, width() - 15, h);
    textField_->show();
  }
  textField_->setText(title);
  setText(title);
  auto* icon = new QLabel(this);
  // The icon's bottom sits 5 px above the button's bottom; for height 32 its top is at y 15.
  icon->setGeometry(10, height() - 5 - 12, 10, 12);
  icon->setPixmap(Images::pixmap(QStringLiteral("ic_add"), QSize(10, 12)));
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon->show();
  update();
}

float TextIconImageBtton::titleAlpha() const {
  if (state() == State::Disabled) return 1.0f;
  // Only the "btn_secl_normal" style dims the title, to 0.7 in every state but Disabled, which
  // stays fully opaque.
  return imageName(kNormal) == QLatin1String("btn_secl_normal") ? 0.7f : 1.0f;
}

void TextIconImageBtton::paintEvent(QPaintEvent*) {
  if (textField_) {
    QPalette pal = textField_->palette();
    const QColor c = getColor(255, 255, 255, titleAlpha());
    // The colour is compared first, so the label's palette is replaced only when the alpha
    // actually changed.
    if (pal.color(QPalette::WindowText) != c) {
      pal.setColor(QPalette::WindowText, c);
      textField_->setPalette(pal);
    }
  }
  QPainter p(this);
  // With no normal image named, state images are ignored and the image-less fallback draws
  // instead.
  if (imageName(kNormal).isEmpty()) {
    drawWithoutImages(p);
    return;
  }
  const QString name = stateImage();
  // A state with no image of its own leaves only the parent's background.
  if (!name.isEmpty()) drawStretchedImage(p, rect(), name);
}
