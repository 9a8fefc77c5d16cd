#pragma once

// The value the scan's progress bar shows, asked for every poll. The engine reports nothing during
// the walk, so a small value creeps on (0.1 per poll, at most 30) until the engine's value is above
// 5 and not below the last real value shown in this scan.
class ScanProgress {
 public:
  // Starts a new scan: creeping from 0 again, no real value shown yet.
  void reset() {
    normalPro_ = 0;
    lastReal_ = -1;
  }
  // The value to show for the engine's percentage.
  float next(unsigned enginePercent) {
    const double v = enginePercent;
    if (v > 5 && v >= lastReal_) {
      lastReal_ = v;
      return float(v);
    }
    normalPro_ = normalPro_ + 0.1f;
    if (normalPro_ > 30) normalPro_ = 30;
    return normalPro_;
  }
  bool realValueShown() const { return lastReal_ >= 0; }
  float normalPro() const { return normalPro_; }

 private:
  float normalPro_ = 0;
  double lastReal_ = -1;
};
