/*
 * Paints the title bar as a path with 16-pixel rounded top corners and a square bottom. The path
 * is filled by the window's drawing block when it has one, else with white. When the window asks
 * for it, the window title is then drawn centred, in the active or inactive colour. getTitleFrame
 * measures the title with a given font, so painting and other callers use the same rectangle. A
 * double-click minimizes the window.
 */
#include "VZTitlebarView.h"

#include "TCImageWindow.h"

#include <QFontMetricsF>
#include <QPainter>

QRectF VZTitlebarView::getTitleFrame(const QFont& font) const {
  const QString title = window() ? window()->windowTitle() : QString();
  const QFontMetricsF fm(font);
  const qreal w = fm.horizontalAdvance(title), h = fm.height();
  // The title sits 2 px below the top, centred horizontally: an 80-wide title in a 300-wide bar
  // starts at x 110.
  return QRectF((width() - w) / 2, 2, w, h);
}

void VZTitlebarView::paintEvent(QPaintEvent*) {
  auto* win = qobject_cast<TCImageWindow*>(window());
  const bool asMain = window() && window()->isActiveWindow();
  QPainterPath shape;
  const QRectF r(rect());
  const qreal rad = 16;
  shape.moveTo(r.left(), r.bottom());
  shape.lineTo(r.left(), r.top() + rad);
  shape.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
  shape.lineTo(r.right() - rad, r.top());
  shape.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
  shape.lineTo(r.right(), r.bottom());
  shape.closeSubpath();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (win && win->titleBarDrawingBlock()) {
    win->titleBarDrawingBlock()(p, asMain, r, shape);
  } else {
    p.fillPath(shape, Qt::white);
  }
  if (!win || !win->showsTitle() || (win->isFullScreen() && !win->showsTitleInFullscreen())) return;
  QColor colour = asMain ? win->titleTextColor() : win->inactiveTitleTextColor();
  // When the window gives no valid colour, a dark grey is used, at half opacity while the window
  // is inactive.
  if (!colour.isValid()) colour = QColor::fromRgbF(0.2196f, 0.2196f, 0.2196f, asMain ? 1.0f : 0.5f);
  p.setPen(colour);
  p.setFont(font());
  p.drawText(getTitleFrame(font()), Qt::AlignCenter, win->windowTitle());
}

void VZTitlebarView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (window()) window()->showMinimized();
  QWidget::mouseDoubleClickEvent(e);
}
