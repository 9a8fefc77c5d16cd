#pragma once
#include "SortSelectBgView.h"

#include <QWidget>

class QLabel;

// Told what the sort menu chose and when the pointer crosses its edge. Optional.
class FileEraserSortVCDelegate {
 public:
  virtual ~FileEraserSortVCDelegate() = default;
  // key: 0 name, 1 (or 2) size; direction: 0 ascending, 1 descending.
  virtual void selectSortbyType(int sortType, int sortAD) { (void)sortType, (void)sortAD; }
  // true: the pointer left the menu; false: it entered.
  virtual void mouseEixtView(bool exited) { (void)exited; }
};

// The sort menu of the shredder and the uninstaller: rows "0" to "2" choose the key, "3" and "4"
// the direction; each group shows a tick at its marked row. Both owners sort by name for key 0 and
// by size for any other, so the third key row (the same as the second) is not shown.
class FileEraserSortVC : public SortSelectMenu {
  Q_OBJECT
 public:
  explicit FileEraserSortVC(QWidget* parent = nullptr);
  void setDelegate(FileEraserSortVCDelegate* d) { delegate_ = d; }

  // Preselects without telling the delegate; values out of range leave their group alone.
  void setSortType(int sortType, int sortAD);
  void selectSortType(SortSelectBgView* row) override;

  int sortType() const { return sortType_; }
  int sortAD() const { return sortAD_; }
  // Row i (0–4), its tick and its label.
  SortSelectBgView* row(int i) const { return views_[i]; }
  QLabel* icon(int i) const { return icons_[i]; }
  QLabel* label(int i) const { return labels_[i]; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void mark(int rowIndex);

  FileEraserSortVCDelegate* delegate_ = nullptr;
  SortSelectBgView* views_[5] = {};
  QLabel* icons_[5] = {};
  QLabel* labels_[5] = {};
  int sortType_ = 0;
  int sortAD_ = 0;
};
