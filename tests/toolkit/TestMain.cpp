#include "AppStyle.h"
#include "ResourcePaths.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  AppStyle::install(app);
  // An empty resources folder: fonts fall back to their defaults and nothing real is read.
  QTemporaryDir resources;
  ResourcePaths::setResourcesDirForTesting(resources.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
