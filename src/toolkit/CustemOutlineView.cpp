/*
 * Applies the shared list look, installs the custom header unless one is already there, fixes its
 * height, and paints row focus after the default tree paint.
 */
#include "CustemOutlineView.h"

#include "CustomHeaderCell.h"
#include "ListLook.h"

CustemOutlineView::CustemOutlineView(QWidget* parent) : QTreeView(parent) {
  ListLook::apply(this);
  setupHeaderCell();
}

void CustemOutlineView::setupHeaderCell() {
  if (!qobject_cast<CustomHeaderCell*>(header())) setHeader(new CustomHeaderCell(this));
  header()->setFixedHeight(kHeaderHeight);
}

void CustemOutlineView::paintEvent(QPaintEvent* e) {
  QTreeView::paintEvent(e);
  ListLook::paintRowFocus(this);
}
