// The fill plan: how a pass divides the free space into numbered fill files, and its texts.
#include "FillPlan.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

TEST(FillPlan, DividesFreeSpaceIntoNumberedFiles) {
  struct Case {
    qint64 free;
    qint64 count, rest;
    float onesPro;
    QStringList files;  // whole files from 0, then the remainder
  };
  const Case cases[] = {
      {200'000'000, 1, 72'000'000, 50, {".corvanel_0", ".corvanel_1"}},
      {256'000'000, 2, 0, 50, {".corvanel_0", ".corvanel_1"}},
      {128'000'000, 1, 0, 100, {".corvanel_0"}},
      {100'000'000, 0, 100'000'000, 100, {".corvanel_0"}},
      {3, 0, 3, 100, {".corvanel_0"}},
      {1'000'000'000, 7, 104'000'000, 12.5f, {}},
  };
  for (const Case& c : cases) {
    const FillPlan p = FillPlan::forFreeBytes(c.free);
    EXPECT_EQ(p.count, c.count) << c.free;
    EXPECT_EQ(p.rest, c.rest) << c.free;
    EXPECT_FLOAT_EQ(p.onesPro, c.onesPro) << c.free;
    // Every unit of free space gets a file: the whole files and the remainder cover it all.
    EXPECT_EQ(p.count * p.unit + p.rest, c.free);
    QStringList names;
    for (qint64 k = 0; k < p.fileCount(); ++k) names << FillPlan::fileName(k);
    if (!c.files.isEmpty()) {
      EXPECT_EQ(names, c.files) << c.free;
    }
  }
  EXPECT_EQ(FillPlan::forFreeBytes(200'000'000).wholeFileSize(), 128'008'008);
}

TEST(FillPlan, NoFreeSpaceWritesNothing) {
  for (qint64 free : {qint64(0), qint64(-5)}) {
    const FillPlan p = FillPlan::forFreeBytes(free);
    EXPECT_EQ(p.fileCount(), 0);
    EXPECT_TRUE(std::isinf(p.onesPro));
  }
}

TEST(FillPlan, ProgressTexts) {
  EXPECT_EQ(FillPlan::progressText(50, 1, 1), "Erased 50.00% in 1 of 1 pass");
  EXPECT_EQ(FillPlan::progressText(12.5f, 2, 3), "Erased 12.50% in 2 of 3 passes");
  // 100 or more shows as 99 until the pass ends; the pass is held within 1 and the count.
  EXPECT_EQ(FillPlan::progressText(100, 1, 1), "Erased 99.00% in 1 of 1 pass");
  EXPECT_EQ(FillPlan::progressText(150, 0, 2), "Erased 99.00% in 1 of 2 passes");
  EXPECT_EQ(FillPlan::progressText(10, 9, 2), "Erased 10.00% in 2 of 2 passes");
  EXPECT_EQ(FillPlan::passEndText(1, 1), "Erased 100% in 1 of 1 pass");
  EXPECT_EQ(FillPlan::passEndText(3, 3), "Erased 100% in 3 of 3 passes");
}
