/*
 * Paints its whole rectangle in one fixed dark colour, nothing else.
 */
#include "EndBgView.h"

#include "Color.h"

#include <QPainter>

void EndBgView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), getColor(50, 50, 62, 1)); }
