/*
 * Runs the app's tests under one application object, with Qt's test-mode paths and the build's
 * network module.
 */
#include "MyNSApplication.h"
#include "NetAccess.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  MyNSApplication app(argc, argv);
  NetModule::setPathForTesting(QStringLiteral(ORVELLE_NET_MODULE));
  return RUN_ALL_TESTS();
}
