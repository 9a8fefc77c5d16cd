#include "MyNSApplication.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  MyNSApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
