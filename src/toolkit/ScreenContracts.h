#pragma once

// What the main window offers the screens that run long jobs: they lock the sidebar when a job
// starts and unlock it when it ends.
class MainWindowSuperDelegate {
 public:
  virtual ~MainWindowSuperDelegate() = default;
  virtual void canChangeType(bool enabled) = 0;
};

// What the main window asks of the wipe screen (Erase Hard Drive / Erase Free Space).
class WipeScreenOps {
 public:
  virtual ~WipeScreenOps() = default;
  virtual void getallVolumes() = 0;
  // 1 erase hard drive, 2 erase free space.
  virtual void changeFormatOrFreeSpaceView(int mode) = 0;
  // Removes a free-space fill folder still on disk; called on every way out of the program.
  virtual void endAppRemoveFolder() = 0;
};

// What the main window asks of the repair screen (Disk Format / Disk Tool).
class RepairScreenOps {
 public:
  virtual ~RepairScreenOps() = default;
  virtual void getallVolumes() = 0;
  // true: Disk Format, false: Disk Tool.
  virtual void setIsFormatOrRename(bool format) = 0;
};
