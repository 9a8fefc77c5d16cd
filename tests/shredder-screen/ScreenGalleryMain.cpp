#include "AppStyle.h"
#include "ScreenTestSupport.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The screen galleries draw on a real X display of their own, in the program's style.
int main(int argc, char** argv) {
  XvfbDisplay xvfb;
  if (!xvfb.ok()) return 2;
  QTemporaryDir config;
  QApplication app(argc, argv);
  AppStyle::install(app);
  ScreenTest::setUpWorld(config.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
