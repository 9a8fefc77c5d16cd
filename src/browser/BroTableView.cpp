#include "BroTableView.h"

#include "Color.h"
#include "ListLook.h"

#include <QHeaderView>
#include <QPainter>

BroTableView::BroTableView(QWidget* parent) : QTableView(parent) {
  ListLook::apply(this);
  setShowGrid(false);
  verticalHeader()->hide();
  horizontalHeader()->hide();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // One Tab stop: the arrows move the keyboard's row (ringed while the list has the focus) and
  // Space ticks it, as a click on its box does.
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, getColor(25, 25, 38, 1));
  setPalette(pal);
}

void BroTableView::setRowNum(int row) {
  rowNum_ = row;
  viewport()->update();
}

void BroTableView::keepCurrentRow() {
  if (!model() || !selectionModel() || rowNum_ < 0 || rowNum_ >= model()->rowCount(rootIndex())) return;
  selectionModel()->setCurrentIndex(model()->index(rowNum_, 0, rootIndex()), QItemSelectionModel::NoUpdate);
}

void BroTableView::paintEvent(QPaintEvent* e) {
  if (model()) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int rows = model()->rowCount(rootIndex());
    const int width = viewport()->width();
    for (int r = 0; r < rows; ++r) {
      const int y = rowViewportPosition(r);
      if (y > viewport()->height()) break;
      if (y + rowHeight(r) < 0) continue;
      p.setBrush(r == rowNum_ ? getColor(40, 40, 57, 1) : getColor(29, 29, 42, 1));
      // A thin gap between rows keeps the strips apart.
      p.drawRoundedRect(QRectF(0, y + 2, width, rowHeight(r) - 4), 8, 8);
    }
  }
  QTableView::paintEvent(e);
  ListLook::paintRowFocus(this);
}
