#include "AppStyle.h"
#include "DialogViewController.h"
#include "RepairTestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QTemporaryDir config;
  QApplication app(argc, argv);
  AppStyle::install(app);
  RepairTest::setUpWorld(config.path());
  // Dialogs show and return at once; tests press their buttons.
  ScopedDialogRunner runner(DialogRunners::nonBlocking);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
