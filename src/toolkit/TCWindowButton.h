#pragma once
#include <QAbstractButton>
#include <QPixmap>

class TCWindowButtonGroup;

// An image window button of a group: the rollover image while the pointer is inside any button of
// its group (and it is enabled), else the active image (the not-key image when its window is not
// active), and the inactive image when disabled.
class TCWindowButton : public QAbstractButton {
  Q_OBJECT
 public:
  static TCWindowButton* windowButtonWithSize(const QSize& size, const QString& groupIdentifier,
                                              QWidget* parent = nullptr);
  TCWindowButton(const QSize& size, const QString& groupIdentifier, QWidget* parent = nullptr);
  TCWindowButtonGroup* group() const { return group_; }
  QString groupIdentifier() const { return groupIdentifier_; }

  void setActiveImage(const QPixmap& p) { activeImage_ = p; updateImage(); }
  void setActiveNotKeyWindowImage(const QPixmap& p) { activeNotKeyWindowImage_ = p; updateImage(); }
  void setInactiveImage(const QPixmap& p) { inactiveImage_ = p; updateImage(); }
  void setRolloverImage(const QPixmap& p) { rolloverImage_ = p; updateImage(); }
  void setPressedImage(const QPixmap& p) { pressedImage_ = p; }
  void setButtonEnabled(bool enabled);
  // Which of the images shows now: "active", "activeNotKey", "inactive" or "rollover".
  QString shownImage() const { return shown_; }

  void updateImage();
  void updateActiveImage();
  void updateRollOverImage();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void showImage(const QString& which);
  QString groupIdentifier_;
  TCWindowButtonGroup* group_;
  QPixmap activeImage_, activeNotKeyWindowImage_, inactiveImage_, rolloverImage_, pressedImage_;
  QString shown_;
};
