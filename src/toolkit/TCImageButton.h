#pragma once
#include "ImageStateButton.h"

class QMouseEvent;

// Told by an icon button after a click completed. Optional.
class TCImageButtonDelegate {
 public:
  virtual ~TCImageButtonDelegate() = default;
  virtual void moushDownInButton(QMouseEvent* /*event*/) {}
};

// An icon button (help, history, sort, add, back …): the image of the state at the normal image's
// natural size from the button's lower-left corner, no title. A larger pressed or hover image
// shows only its normal-sized lower-left part.
class TCImageButton : public ImageStateButton {
  Q_OBJECT
 public:
  explicit TCImageButton(QWidget* parent = nullptr);
  // Adds a new label with that frame on every call.
  void setTextWithName(const QString& text, const QRect& frame);
  void setDelegate(TCImageButtonDelegate* d) { delegate_ = d; }
  TCImageButtonDelegate* delegate() const { return delegate_; }
  // Where images are drawn: the normal image's natural size at the lower-left corner.
  QRect dstRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void imagesChanged() override;

 private:
  TCImageButtonDelegate* delegate_ = nullptr;
  QSize normalSize_;
};
