/*
 * Builds a frameless translucent window from a title bar container holding its drawn view, three
 * window buttons inside that container, and a content widget below. layoutTrafficLightsAndContent
 * is the single place that positions all of them. It runs after construction, on resize, on
 * window-state changes and from each setter that changes the layout. The close, minimise and zoom
 * slots start with the window's own buttons. setUserButton swaps in a caller's button for a slot,
 * and the button accessors report whichever one is live, so the layout follows the replacement.
 */
#include "TCImageWindow.h"

#include "TCWindowButton.h"
#include "TabBarView.h"
#include "VZTitlebarContainer.h"
#include "VZTitlebarView.h"

#include <QEvent>
#include <cmath>

TCImageWindow::TCImageWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  content_ = new QWidget(this);
  titleBarContainer_ = new VZTitlebarContainer(this);
  // The view is a child of the container, so it moves and hides with it.
  titleBarView_ = new VZTitlebarView(titleBarContainer_);
  // The window's own buttons, used until the owner gives others.
  const char* ids[3] = {"close", "minimize", "zoom"};
  // Index 0, 1 and 2 mean close, minimise and zoom in every array and accessor here.
  for (int i = 0; i < 3; ++i) {
    // The own buttons are the notice-driven buttons from TabBarView.h, sized 12 by 12.
    auto* b = new HMTrafficButtonsContainer(QString::fromLatin1(ids[i]), titleBarContainer_);
    b->resize(12, 12);
    ownButtons_[i] = b;
  }
  connect(static_cast<QAbstractButton*>(ownButtons_[0]), &QAbstractButton::clicked, this, &QWidget::close);
  connect(static_cast<QAbstractButton*>(ownButtons_[1]), &QAbstractButton::clicked, this, &QWidget::showMinimized);
  connect(static_cast<QAbstractButton*>(ownButtons_[2]), &QAbstractButton::clicked, this, &TCImageWindow::performZoom);
  // Layout must come after the buttons exist, because it reads their sizes through the accessors.
  resize(400, 300);
  layoutTrafficLightsAndContent();
}

void TCImageWindow::performZoom() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void TCImageWindow::setTitleBarHeight(double h) {
  // An exact comparison skips the relayout when the height is unchanged.
  if (h == titleBarHeight_) return;
  titleBarHeight_ = h;
  cachedTitleBarHeight_ = h;
  layoutTrafficLightsAndContent();
}

void TCImageWindow::setTitleBarView(VZTitlebarView* view) {
  // A null view or the current view changes nothing; otherwise the previous view is deleted.
  if (!view || view == titleBarView_) return;
  delete titleBarView_;
  titleBarView_ = view;
  view->setParent(titleBarContainer_);
  view->setGeometry(titleBarContainer_->rect());
  // Lowering keeps the view beneath the buttons, which share its parent.
  view->lower();
  view->show();
}

// userButtons_ are guarded pointers, so a destroyed user button falls back to the own one.
QWidget* TCImageWindow::closeButton() const { return userButtons_[0] ? userButtons_[0].data() : ownButtons_[0]; }
QWidget* TCImageWindow::minimizeButton() const { return userButtons_[1] ? userButtons_[1].data() : ownButtons_[1]; }
QWidget* TCImageWindow::zoomButton() const { return userButtons_[2] ? userButtons_[2].data() : ownButtons_[2]; }

void TCImageWindow::setUserButton(int index, TCWindowButton* b, std::function<void()> action) {
  // A previous user button is detached from the bar.
  if (userButtons_[index]) userButtons_[index]->setParent(nullptr);
  userButtons_[index] = b;
  // The own button shows only while no user button fills its slot; passing nullptr brings it back.
  ownButtons_[index]->setVisible(b == nullptr);
  if (b) {
    b->setParent(titleBarContainer_);
    // The replacement starts at the own button's place; the layout call below then sets its final
    // position.
    b->move(ownButtons_[index]->pos());
    connect(b, &QAbstractButton::clicked, this, std::move(action));
    b->show();
  }
  layoutTrafficLightsAndContent();
}

void TCImageWindow::setCloseButton(TCWindowButton* b) { setUserButton(0, b, [this] { close(); }); }
void TCImageWindow::setMinimizeButton(TCWindowButton* b) { setUserButton(1, b, [this] { showMinimized(); }); }
void TCImageWindow::setZoomButton(TCWindowButton* b) { setUserButton(2, b, [this] { performZoom(); }); }

QRect TCImageWindow::sheetRect(const QRect& proposed) const {
  // Only y changes: it becomes the title bar height, truncated to whole pixels.
  return QRect(proposed.x(), static_cast<int>(titleBarHeight_), proposed.width(), proposed.height());
}

void TCImageWindow::layoutTrafficLightsAndContent() {
  const int barHeight = static_cast<int>(titleBarHeight_);
  titleBarContainer_->setGeometry(0, 0, width(), barHeight);
  titleBarView_->setGeometry(titleBarContainer_->rect());
  QWidget* buttons[3] = {closeButton(), minimizeButton(), zoomButton()};
  const double midY = barHeight / 2.0;
  // Row layout with the defaults: a bar of 22 and 12 pixel buttons give y round(11-6) = 5, and x
  // 8, 26 and 44 with separation 6.
  if (!verticalTrafficLightButtons_) {
    const double closeH = buttons[0]->height();
    double y = centerTrafficLightButtons_ ? std::round(midY - closeH / 2) : trafficLightButtonsTopMargin_;
    // Moving up is towards the top edge.
    y -= topButtonMoveUp_;
    double x = trafficLightButtonsLeftMargin_;
    for (QWidget* b : buttons) {
      b->move(static_cast<int>(x), static_cast<int>(y));
      x += b->width() + trafficLightSeparation_;
    }
  } else {
    // The column layout puts 2 less than the separation between buttons, e.g. 4, so three 12 pixel
    // buttons span 44.
    const double gap = trafficLightSeparation_ - 2;
    const double total = buttons[0]->height() + buttons[1]->height() + buttons[2]->height() + 2 * gap;
    double y = centerTrafficLightButtons_ ? std::round(midY - total / 2) : trafficLightButtonsTopMargin_;
    for (QWidget* b : buttons) {
      b->move(static_cast<int>(trafficLightButtonsLeftMargin_), static_cast<int>(y));
      y += b->height() + gap;
    }
  }
  // Content starts at 0 only in full screen with hideTitleBarInFullScreen set; the bar is then
  // hidden unless its height is 0.
  const int contentTop = isFullScreen() && hideTitleBarInFullScreen_ ? 0 : barHeight;
  titleBarContainer_->setVisible(contentTop > 0 || barHeight == 0);
  content_->setGeometry(0, contentTop, width(), qMax(0, height() - contentTop));
}

void TCImageWindow::resizeEvent(QResizeEvent*) { layoutTrafficLightsAndContent(); }

void TCImageWindow::changeEvent(QEvent* e) {
  // A state change can enter or leave full screen, which moves the top of the content.
  if (e->type() == QEvent::WindowStateChange) layoutTrafficLightsAndContent();
  // The title bar view repaints when the window gains or loses activation or its title changes.
  if (e->type() == QEvent::ActivationChange || e->type() == QEvent::WindowTitleChange) titleBarView_->update();
  QWidget::changeEvent(e);
}
