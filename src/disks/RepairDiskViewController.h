#pragma once
#include "ScreenContracts.h"
#include "ScreenPlaceholder.h"

// The screen of Disk Format and Disk Tool.
class RepairDiskViewController : public ScreenPlaceholder, public RepairScreenOps {
  Q_OBJECT
 public:
  explicit RepairDiskViewController(QWidget* parent = nullptr);
  void setSuperDelegate(MainWindowSuperDelegate* d) { superDelegate_ = d; }
  void getallVolumes() override {}
  void setIsFormatOrRename(bool format) override { format_ = format; }
  bool isFormat() const { return format_; }

 private:
  MainWindowSuperDelegate* superDelegate_ = nullptr;
  bool format_ = true;
};
