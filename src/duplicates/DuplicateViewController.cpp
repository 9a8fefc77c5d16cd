/*
 * Hosts the three-page duplicate view and lays its round button over it. The page index decides
 * where the button sits, whether it shows, and what a click does. While scanning, a timer copies
 * the child's progress onto the button.
 */
#include "DuplicateViewController.h"

#include <QResizeEvent>

DuplicateViewController::DuplicateViewController(QWidget* parent) : QWidget(parent) {
  // The child fills the whole widget, so resizeEvent must reset its geometry on every resize.
  sameFileDeleteVC_ = new SameFileDeleteViewController(this);
  sameFileDeleteVC_->setDelegate(this);
  sameFileDeleteVC_->setGeometry(rect());
  circle_ = new MLCircularIndicator(this);
  circle_->setDelegate(this);
  circle_->setNotScan(true);
  // While scanning, the arc follows the shown progress.
  circleTimer_.setInterval(100);
  // Polls shownProgress (0–100) every 100 ms; 37.5 gives an arc of 0.375 and the text "37%",
  // truncated by int.
  connect(&circleTimer_, &QTimer::timeout, this, [this] {
    circle_->setPercentage(sameFileDeleteVC_->shownProgress() / 100.0);
    circle_->setTextStr(QStringLiteral("%1%").arg(int(sameFileDeleteVC_->shownProgress())));
  });
  // Starts on the start page with the timer stopped and the text "Scan".
  backButtonAction();
}

void DuplicateViewController::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  sameFileDeleteVC_->setGeometry(rect());
  placeCircle();
}

void DuplicateViewController::placeCircle() {
  const int side = 120;
  // Centred horizontally, e.g. width 600 gives x 240; it sits lower on the start page (y 190) than
  // on the progress page (y 130).
  circle_->setGeometry((width() - side) / 2, indexPage_ == 0 ? 190 : 130, side, side);
  circle_->setVisible(indexPage_ != 2);
  // Raised because the full-size child is its sibling and would otherwise cover it.
  circle_->raise();
}

void DuplicateViewController::changeToProgressView() {
  indexPage_ = 1;
  sameFileDeleteVC_->showPage(1);
  circle_->setIsScaning(true);
  // Reset before the timer starts so an old value is not shown for the first 100 ms.
  circle_->setPercentage(0);
  circle_->setTextStr(QStringLiteral("0%"));
  circleTimer_.start();
  placeCircle();
}

void DuplicateViewController::changeToDetailView() {
  indexPage_ = 2;
  circleTimer_.stop();
  circle_->setIsScaning(false);
  sameFileDeleteVC_->showPage(2);
  placeCircle();
}

void DuplicateViewController::backButtonAction() {
  indexPage_ = 0;
  circleTimer_.stop();
  circle_->setIsScaning(false);
  circle_->setPercentage(0);
  circle_->setTextStr(QStringLiteral("Scan"));
  sameFileDeleteVC_->showPage(0);
  placeCircle();
}

// The bool is ignored; the current page alone chooses the action, and any page other than 0 or 1
// removes.
void DuplicateViewController::buttonAction(bool) {
  switch (indexPage_) {
    case 0: sameFileDeleteVC_->clickScanBtn(); break;
    case 1: sameFileDeleteVC_->stopScanBtnClicked(); break;
    default: sameFileDeleteVC_->removeBtnClicked(); break;
  }
}
