#pragma once
#include "ImageStateButton.h"

class QLabel;

// The standard text button: one of four named images over the whole frame and a centred
// plain-text title whose white changes opacity with the state. Configure in this order, since
// the title's font depends on the normal image's name:
//   setButtonEnabled(true);
//   setImageFromFileNormalName("btn_secl_normal", "btn_secl_press", "btn_secl_hover", "btn_secl_disable");
//   setTextWithName("Cancel", 12);
class TextImageButton : public ImageStateButton {
  Q_OBJECT
 public:
  // What one paint shows: the image drawn (empty for none) and the title's alpha.
  struct Look {
    QString image;
    float titleAlpha = 1;
  };

  explicit TextImageButton(QWidget* parent = nullptr);

  // The first call makes the label (font and frame fixed then); later calls change the text only.
  void setTextWithName(const QString& title, float fontSize);
  Look look() const;
  QLabel* titleLabel() const { return textField_; }

  QSize sizeHint() const override { return QSize(100, 32); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void applyTitleAlpha(float alpha);
  QLabel* textField_ = nullptr;
  float titleAlpha_ = -1;
};

// Paints a named button image over a rectangle, stretching only its straight middle so that the
// rounded ends stay as drawn whatever the width.
void drawStretchedImage(QPainter& painter, const QRect& target, const QString& name);
