/*
 * Sets the screen's title through PanelLook and paints a dark panel with that title centred at
 * half opacity in CommUti::lightFont(16).
 */
#include "ScreenPlaceholder.h"

#include "Color.h"
#include "CommUti.h"
#include "PanelLook.h"

#include <QPainter>

ScreenPlaceholder::ScreenPlaceholder(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  PanelLook::screenTitle(this, title);
}

void ScreenPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), getColor(25, 25, 38, 1));
  p.setPen(getColor(255, 255, 255, 0.5f));
  p.setFont(CommUti::lightFont(16));
  p.drawText(rect(), Qt::AlignCenter, title_);
}
