#pragma once
#include "CustomHeaderCell.h"

// The uninstaller list's header: the list look, with the sort triangle in the one column that
// the last header click sorted (the header's sort indicator), none before the first.
class UninstallHeaderCell : public CustomHeaderCell {
  Q_OBJECT
 public:
  explicit UninstallHeaderCell(QWidget* parent = nullptr);
  // column -1 removes the triangle.
  void showSortIndicator(int column, bool ascending);
  int indicatorColumn() const { return column_; }
  bool indicatorAscending() const { return ascending_; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  int column_ = -1;
  bool ascending_ = false;
};
