#pragma once
#include "MLCircularIndicator.h"
#include "SameFileDeleteViewController.h"

#include <QWidget>

// The Duplicate Finder screen: swaps the pages of its SameFileDeleteViewController (0 start,
// 1 progress, 2 result) and owns the round scan button, which chooses a folder on the start page,
// stops the scan on the progress page and removes the ticked copies on the result page.
class DuplicateViewController : public QWidget,
                                public SameFileDeleteViewControllerDelegate,
                                public MLIndicatorViewDelegate {
  Q_OBJECT
 public:
  explicit DuplicateViewController(QWidget* parent = nullptr);

  int indexPage() const { return indexPage_; }
  SameFileDeleteViewController* sameFileDeleteVC() const { return sameFileDeleteVC_; }
  MLCircularIndicator* searchButton() const { return circle_; }

  void changeToProgressView() override;
  void changeToDetailView() override;
  void backButtonAction() override;
  void buttonAction(bool isScaning) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void placeCircle();
  SameFileDeleteViewController* sameFileDeleteVC_ = nullptr;
  MLCircularIndicator* circle_ = nullptr;
  QTimer circleTimer_;
  int indexPage_ = 0;
};
