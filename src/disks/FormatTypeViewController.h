#pragma once
#include "SortSelectBgView.h"

#include <QWidget>

class QLabel;

// Told which file system was picked and when the pointer crosses the pop-up's edge. Optional.
class FormatTypeVCDelegate {
 public:
  virtual ~FormatTypeVCDelegate() = default;
  // The row's index: 0 "ExFAT", 1 "MS-DOS FAT32", 2 "Journaled HFS+".
  virtual void selectFormatbyType(int type) { (void)type; }
  // true: the pointer left the pop-up; false: it entered.
  virtual void mouseEixtView(bool exited) { (void)exited; }
};

// The file-system pop-up of the format confirmation: one clickable row per file system, whose
// identifier is its index.
class FormatTypeViewController : public SortSelectMenu {
  Q_OBJECT
 public:
  explicit FormatTypeViewController(QWidget* parent = nullptr);
  void setDelegate(FormatTypeVCDelegate* d) { delegate_ = d; }
  void selectSortType(SortSelectBgView* row) override;

  SortSelectBgView* view_1() const { return rows_[0]; }
  SortSelectBgView* view_2() const { return rows_[1]; }
  SortSelectBgView* view_4() const { return rows_[2]; }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  FormatTypeVCDelegate* delegate_ = nullptr;
  SortSelectBgView* rows_[3] = {};
};
