/*
 * Draws a black pill behind the search field; setBeEenditing only stores its flag and schedules a
 * repaint.
 */
#include "SearchBgView.h"

#include <QPainter>
#include <QPainterPath>

SearchBgView::SearchBgView(QWidget* parent) : QWidget(parent) { resize(200, 28); }

void SearchBgView::setBeEenditing(bool editing) {
  isEditing_ = editing;
  update();
}

void SearchBgView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // A corner radius of half the height turns both ends into semicircles, e.g. 14 for the 28-point
  // default size.
  path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.fillPath(path, Qt::black);
}
