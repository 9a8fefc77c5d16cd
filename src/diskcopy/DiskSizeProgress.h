#pragma once
#include "DiskProgressView.h"

// The usage bar of a drive tile: the copy dialog's bar with its own look, a faint track 4 points
// high and a blue gradient bar.
class DiskSizeProgress : public DiskProgressView {
  Q_OBJECT
 public:
  using DiskProgressView::DiskProgressView;

 protected:
  void paintEvent(QPaintEvent*) override;
};
