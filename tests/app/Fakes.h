/*
 * Test doubles for main-window tests. FakeScreens hands out a ScreenFactory that builds every
 * screen inside the containers it is given, with recording fakes for the wipe and repair screens.
 * ResourcesCopy points ResourcePaths at a writable temporary copy of the settings file while it
 * lives. waitFor runs the event loop until a condition holds or time runs out.
 */
#pragma once
#include "MainWindowController.h"
#include "ResourcePaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

// Screens that record what the main window asks of them.
struct FakeWipe : QWidget, WipeScreenOps {
  using QWidget::QWidget;
  void getallVolumes() override { ++rescans; }
  // Keeps each requested mode in call order, so tests can check the sequence.
  void changeFormatOrFreeSpaceView(int mode) override { modes.append(mode); }
  void endAppRemoveFolder() override { ++removals; }
  int rescans = 0, removals = 0;
  QVector<int> modes;
};

struct FakeRepair : QWidget, RepairScreenOps {
  using QWidget::QWidget;
  void getallVolumes() override { ++rescans; }
  void setIsFormatOrRename(bool format) override { formats.append(format); }
  int rescans = 0;
  QVector<bool> formats;
};

struct FakeScreens {
  FakeWipe* wipe = nullptr;
  FakeRepair* repair = nullptr;
  ScreenFactory factory() {
    // Captures this, so the FakeScreens must outlive every use of the factory. The container list
    // needs at least seven entries.
    return [this](const QVector<QWidget*>& c, MainWindowSuperDelegate*) {
      MainScreens s;
      s.fileEraser = new QWidget(c[0]);
      wipe = new FakeWipe(c[1]);
      repair = new FakeRepair(c[2]);
      s.wipeDisk = wipe;
      s.wipeOps = wipe;
      s.repairDisk = repair;
      s.repairOps = repair;
      s.uninstall = new QWidget(c[3]);
      s.internet = new QWidget(c[4]);
      s.diskCopy = new QWidget(c[5]);
      s.duplicate = new QWidget(c[6]);
      return s;
    };
  }
};

// A private copy of the shipped settings file for tests that write settings.
struct ResourcesCopy {
  QTemporaryDir dir;
  ResourcesCopy() {
    QFile::copy(QStringLiteral(ORVELLE_RESOURCES_DIR "/TamblewickBase.plist"), dir.path() + "/TamblewickBase.plist");
    // Makes the copy writable by its owner so that tests can write settings.
    QFile(dir.path() + "/TamblewickBase.plist").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    ResourcePaths::setResourcesDirForTesting(dir.path());
  }
  // Clears the override in the body, before the temporary directory is deleted.
  ~ResourcesCopy() { ResourcePaths::setResourcesDirForTesting({}); }
};

template <typename Pred>
bool waitFor(Pred pred, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  // Checks the condition before the timer, so one that already holds returns true at once, even
  // when ms is 0.
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    // Handles events for at most 20 ms per round before checking again.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
