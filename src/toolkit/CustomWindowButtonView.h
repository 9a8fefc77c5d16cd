#pragma once
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

// A transparent group around three window buttons: while the pointer is anywhere over the group
// the buttons are asked to show their symbols (mouseInGroup()), so they light together.
class CustomWindowButtonView : public QWidget {
  Q_OBJECT
 public:
  explicit CustomWindowButtonView(QWidget* parent = nullptr);
  bool mouseInside() const { return mouseInside_; }
  void setMouseInside(bool inside) { mouseInside_ = inside; }
  // What the contained buttons ask when they paint.
  bool mouseInGroup(const QAbstractButton*) const { return mouseInside_; }
  void setCloseButton(QAbstractButton* b) { closeButton_ = b; }
  void setMinitButton(QAbstractButton* b) { minitButton_ = b; }
  void setZoomButton(QAbstractButton* b) { zoomButton_ = b; }
  QAbstractButton* closeButton() const { return closeButton_; }
  QAbstractButton* minitButton() const { return minitButton_; }
  QAbstractButton* zoomButton() const { return zoomButton_; }
  void setNeedsDisplayForStandardWindowButtons();

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void applicationWillBecomeActive();
  void applicationDidResignActive();
  bool mouseInside_ = false;
  QPointer<QAbstractButton> closeButton_, minitButton_, zoomButton_;
};
