#pragma once
#include "ScreenContracts.h"

// Holds the main window's sidebar locked while it lives: locked when made, unlocked when it goes,
// so that a job unlocks it on every way out.
class SidebarLock {
 public:
  explicit SidebarLock(MainWindowSuperDelegate* window) : window_(window) {
    if (window_) window_->canChangeType(false);
  }
  ~SidebarLock() {
    if (window_) window_->canChangeType(true);
  }
  SidebarLock(const SidebarLock&) = delete;
  SidebarLock& operator=(const SidebarLock&) = delete;

 private:
  MainWindowSuperDelegate* window_;
};
