#include "ResourcePaths.h"
#include "WipeTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // User defaults in a folder of the test's own, before anything reads them.
  QTemporaryDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  ResourcePaths::setResourcesDirForTesting(testResources());
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  QDir(testResources()).removeRecursively();
  return rc;
}
