/*
 * Paints the combo face: a window-coloured background, a white rounded pill, the filter icon and
 * the value.
 */
#include "LMComboBoxCell.h"

#include "Images.h"

#include <QPainter>
#include <QPainterPath>

void LMComboBoxCell::drawWithFrame(QPainter& p, const QRect& frame, const QString& value, const QPalette& palette) {
  p.save();
  p.fillRect(frame, palette.color(QPalette::Window));
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  pill.addRoundedRect(QRectF(frame), 14, 14);
  p.fillPath(pill, Qt::white);
  // The icon is placed at the painter's origin, not at the frame's position.
  p.drawPixmap(QRect(0, 0, 28, 28), Images::pixmap(QStringLiteral("ic_filter@2x"), QSize(28, 28)));
  QFont f = p.font();
  f.setPixelSize(16);
  p.setFont(f);
  p.setPen(Qt::black);
  // The clip cuts off any wrapped lines that fall below the 20-point value box.
  p.setClipRect(kValueRect);
  p.drawText(kValueRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
  p.restore();
}
