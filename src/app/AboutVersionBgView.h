#pragma once
#include "Color.h"
#include "RoundedBgView.h"

// The light plate behind the version in the About dialog: white at alpha 0.2.
class AboutVersionBgView : public RoundedBgView {
 public:
  explicit AboutVersionBgView(QWidget* parent = nullptr) : RoundedBgView(getColor(255, 255, 255, 0.2f), parent) {}
};
