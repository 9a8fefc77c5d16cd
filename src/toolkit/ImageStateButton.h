#pragma once
#include <QAbstractButton>

class QPainter;

// The state machine the image buttons share: four named images (normal, pressed, hover, disabled)
// and a click flag beside the enabled state. Hover and pressed are taken only while the button
// takes input; leaving always clears hover. A button that is disabled or whose click flag is off
// does not act on mouse, keyboard or shortcut. State changes repaint at once so that the pressed
// look is on screen before the click completes.
class ImageStateButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Normal, Hover, Pressed, Disabled };
  enum ImageIndex { kNormal, kActive, kHover, kDisable };

  // Names that find no artwork are kept as none.
  void setImageFromFileNormalName(const QString& normal, const QString& active, const QString& hover,
                                  const QString& disable);
  // The click flag: off means the button takes no clicks and draws as disabled.
  void setButtonEnabled(bool enabled);
  bool buttonEnabled() const { return clickEnabled_; }
  bool isFocus() const { return isFocus_; }
  void setIsFocus(bool focus) { isFocus_ = focus; }
  bool isTracking() const { return isTracking_; }
  State state() const;
  QString imageName(ImageIndex index) const { return names_[index]; }
  // The image the current state draws (none when that image is missing).
  QString stateImage() const;

 protected:
  explicit ImageStateButton(QWidget* parent);
  bool takesInput() const { return clickEnabled_ && isEnabled(); }
  virtual void imagesChanged() {}

  bool event(QEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  // Draws a plain dark button for a button without artwork.
  void drawWithoutImages(QPainter& p);

 private:
  QString names_[4];
  bool isTracking_ = false;
  bool isFocus_ = false;
  bool clickEnabled_ = true;
};
