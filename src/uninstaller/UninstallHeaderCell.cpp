#include "UninstallHeaderCell.h"

UninstallHeaderCell::UninstallHeaderCell(QWidget* parent) : CustomHeaderCell(parent) {}

void UninstallHeaderCell::showSortIndicator(int column, bool ascending) {
  column_ = column;
  ascending_ = ascending;
  viewport()->update();
}

void UninstallHeaderCell::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The base header draws its triangle in every section it paints while its priority is 0.
  auto* self = const_cast<UninstallHeaderCell*>(this);
  self->setSortAscending(ascending_, logicalIndex == column_ ? 0 : 1);
  CustomHeaderCell::paintSection(painter, rect, logicalIndex);
}
