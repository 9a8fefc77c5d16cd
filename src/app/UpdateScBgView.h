#pragma once
#include "Color.h"
#include "RoundedBgView.h"

// The dark panel behind the release notes: black at alpha 0.3.
class UpdateScBgView : public RoundedBgView {
 public:
  explicit UpdateScBgView(QWidget* parent = nullptr) : RoundedBgView(getColor(0, 0, 0, 0.3f), parent) {}
};
