/*
 * Tests the progress widgets: how ProgressView turns a percent into a bar width on its track, how
 * the bar follows the track size, and how StepProgressViewVC marks its steps and lines.
 */
#include "ProgressBar.h"
#include "ProgressView.h"
#include "StepLineView.h"
#include "StepProgressViewVC.h"

#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(ProgressView, BarWidths) {
  struct Case {
    float percent;
    double width;
  };
  // Width is percent of the 480 px track, clamped to 0..480: 2 gives 9.6 and 99.7 gives 478.56,
  // but 99.8 and 99.9 already give the full 480. NaN and minus infinity give 0, plus infinity
  // gives 480.
  const Case cases[] = {
      {2, 9.6},      {0, 0},        {50, 240},    {99.7f, 478.56}, {99.8f, 480}, {99.9f, 480},
      {100, 480},    {150, 480},    {-5, 0},      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-std::numeric_limits<float>::infinity(), 0}, {std::numeric_limits<float>::infinity(), 480},
  };
  ProgressView track(QRect(40, 144, 480, 6));
  for (const Case& c : cases) {
    track.changeProgressValue(c.percent);
    EXPECT_NEAR(track.bar()->barWidth(), c.width, 1e-3) << c.percent;
    EXPECT_LE(track.bar()->width(), 480);
    EXPECT_EQ(track.bar()->height(), 6);
  }
}

TEST(ProgressView, BarFollowsTheTrackWidthAndKeepsItsHeight) {
  ProgressView track(QRect(0, 0, 480, 20));
  track.show();
  track.changeProgressValue(50);
  // The 6 px bar lies at the bottom of the 20 px track (y = 20 - 6 = 14), and 50% of 480 gives a
  // width of 240.
  EXPECT_EQ(track.bar()->geometry(), QRect(0, 14, 240, 6));
  track.resize(200, 20);
  // After the track shrinks to 200, the bar keeps 50%: 100.
  EXPECT_NEAR(track.bar()->barWidth(), 100, 1e-6);
}

TEST(StepProgressViewVC, StepsSetMarkersAndLines) {
  StepProgressViewVC steps;
  steps.runProgressStep(2);
  EXPECT_EQ(steps.imageName(0), "step_ok");
  EXPECT_EQ(steps.imageName(1), "step_loading");
  EXPECT_EQ(steps.imageName(2), "step");
  EXPECT_TRUE(steps.line_1()->isRuned());
  EXPECT_FALSE(steps.line_2()->isRuned());
  // Steps 0, 4 and -1 are out of range and leave the markers and lines as they were.
  for (int ignored : {0, 4, -1}) {
    steps.runProgressStep(ignored);
    EXPECT_EQ(steps.imageName(1), "step_loading");
    EXPECT_TRUE(steps.line_1()->isRuned());
  }
  steps.runProgressStep(3);
  EXPECT_EQ(steps.imageName(2), "step_loading");
  EXPECT_TRUE(steps.line_2()->isRuned());
  steps.runProgressStep(1);
  EXPECT_EQ(steps.imageName(0), "step_loading");
  EXPECT_FALSE(steps.line_1()->isRuned());
  steps.setLabelString("<i>Scan</i>", "Erase", "Done");
  EXPECT_EQ(steps.label_1()->text(), "<i>Scan</i>");
  // The label is plain text, so markup is shown as written.
  EXPECT_EQ(steps.label_1()->textFormat(), Qt::PlainText);
}
