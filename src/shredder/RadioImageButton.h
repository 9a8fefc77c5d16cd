#pragma once
#include <QAbstractButton>

// A radio button drawn with the interface's own artwork: the named image (16 × 16) on the left and
// a plain-text title beside it; a title with a line break shows its second line as a detail below
// the first. The owner sets the image; the button itself keeps no checked state.
class RadioImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit RadioImageButton(QWidget* parent = nullptr);
  void setImageName(const QString& name);
  QString imageName() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString image_;
};
