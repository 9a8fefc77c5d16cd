/*
 * Builds the styled application and the tests' shared world, then hands control to Google Test.
 */
#include "AppStyle.h"
#include "ScreenTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QTemporaryDir config;
  QApplication app(argc, argv);
  AppStyle::install(app);
  ScreenTest::setUpWorld(config.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
