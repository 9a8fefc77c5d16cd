/*
 * Chooses the image name to draw from the click flag, the enabled state, the press and the hover.
 * It swallows the input that would press the button while the button takes none. Press sets
 * tracking before the base handler runs, and release clears it only after the base handler has
 * run, so handlers of the click still see the Pressed state.
 */
#include "ImageStateButton.h"

#include "AppStyle.h"
#include "Color.h"
#include "Images.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// Only Tab gives focus; a click does not take it.
ImageStateButton::ImageStateButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::TabFocus); }

void ImageStateButton::setImageFromFileNormalName(const QString& normal, const QString& active, const QString& hover,
                                                  const QString& disable) {
  const QString names[4] = {normal, active, hover, disable};
  // A name without artwork is stored as empty, so stateImage() returns empty for that state.
  for (int i = 0; i < 4; ++i) names_[i] = Images::exists(names[i]) ? names[i] : QString();
  imagesChanged();
  update();
}

void ImageStateButton::setButtonEnabled(bool enabled) {
  clickEnabled_ = enabled;
  // Turning the flag off in the middle of a press drops the pressed look, so it cannot stay stuck
  // after the flag comes back on.
  if (!enabled) isTracking_ = false;
  repaint();
}

ImageStateButton::State ImageStateButton::state() const {
  // This order decides precedence: disabled over pressed, pressed over hover.
  if (!takesInput()) return State::Disabled;
  if (isTracking_) return State::Pressed;
  if (isFocus_) return State::Hover;
  return State::Normal;
}

QString ImageStateButton::stateImage() const {
  switch (state()) {
    case State::Disabled: return names_[kDisable];
    case State::Pressed: return names_[kActive];
    case State::Hover: return names_[kHover];
    case State::Normal: break;
  }
  return names_[kNormal];
}

bool ImageStateButton::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // Tab and Backtab still move the focus on and Escape still reaches the dialog: only the keys
      // that would press the button stop.
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (!takesInput() && key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape) {
        e->accept();
        return true;
      }
      break;
    }
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // While input is off the base class never sees a press, so it never emits clicked.
      if (!takesInput()) {
        e->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return QAbstractButton::event(e);
}

void ImageStateButton::enterEvent(QEnterEvent* e) {
  // Hover is taken only while enabled, but leaving clears it in every case.
  if (isEnabled()) {
    isFocus_ = true;
    repaint();
  }
  QAbstractButton::enterEvent(e);
}

void ImageStateButton::leaveEvent(QEvent* e) {
  isFocus_ = false;
  repaint();
  QAbstractButton::leaveEvent(e);
}

void ImageStateButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    isTracking_ = true;
    repaint();
  }
  QAbstractButton::mousePressEvent(e);
}

void ImageStateButton::mouseReleaseEvent(QMouseEvent* e) {
  // The base handler runs first, so the click is emitted while the button still tracks the press.
  QAbstractButton::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) {
    isTracking_ = false;
    repaint();
  }
}

void ImageStateButton::drawWithoutImages(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(getColor(73, 75, 105, 1));
  // The fill drops to half opacity while the button takes no input.
  p.setBrush(getColor(40, 40, 57, takesInput() ? 1.0f : 0.5f));
  // The half-pixel inset puts the one-pixel border on pixel centres inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
