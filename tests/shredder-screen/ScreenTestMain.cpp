#include "InvokingUser.h"
#include "ResourcePaths.h"
#include "ScreenTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv) {
  QTemporaryDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  ScreenTest::resetResources();
  ResourcePaths::setResourcesDirForTesting(ScreenTest::resourcesDir());
  InvokingUser::setForTesting({QStringLiteral("alice"), ScreenTest::home(), 1000, 1000});
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
