#pragma once
#include "TextImageButton.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <cmath>
#include <string>

// Whether a widget's own painting covers its whole rectangle: rendered alone (no parent
// background, no children) onto a transparent surface at a device-pixel ratio, every pixel of the
// middle row and the middle column, short of a one-point edge, must be painted. A pill drawn from
// only part of its artwork leaves the right or the lower part of those lines empty.
namespace PillCheck {

inline QImage renderAlone(QWidget* w, qreal dpr) {
  QImage img(QSize(int(std::ceil(w->width() * dpr)), int(std::ceil(w->height() * dpr))),
             QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  w->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
  return img;
}

// Empty when covered, else what is missing ("x 130..165 of row 24").
inline std::string gaps(QWidget* w, qreal dpr) {
  const QImage img = renderAlone(w, dpr);
  const int first = int(std::ceil(dpr));
  const int lastX = int(std::floor((w->width() - 1) * dpr)) - 1;
  const int lastY = int(std::floor((w->height() - 1) * dpr)) - 1;
  const int row = int(w->height() * dpr / 2);
  const int col = int(w->width() * dpr / 2);
  QStringList out;
  const auto scan = [&](bool horizontal, int from, int to) {
    int gapFrom = -1;
    for (int i = from; i <= to + 1; ++i) {
      const bool empty = i <= to && qAlpha(horizontal ? img.pixel(i, row) : img.pixel(col, i)) < 40;
      if (empty && gapFrom < 0) gapFrom = i;
      if (!empty && gapFrom >= 0) {
        out << QStringLiteral("%1 %2..%3 of %4 %5")
                   .arg(horizontal ? "x" : "y")
                   .arg(gapFrom)
                   .arg(i - 1)
                   .arg(horizontal ? "row" : "column")
                   .arg(horizontal ? row : col);
        gapFrom = -1;
      }
    }
  };
  scan(true, first, lastX);
  scan(false, first, lastY);
  return out.join(QStringLiteral("; ")).toStdString();
}

// Every visible text button with artwork under root whose background does not cover its frame,
// rendered at root's own device-pixel ratio; empty when there is none.
inline std::string uncoveredButtons(QWidget* root) {
  QStringList out;
  for (TextImageButton* b : root->findChildren<TextImageButton*>()) {
    if (!b->isVisible() || b->imageName(TextImageButton::kNormal).isEmpty() || b->size().isEmpty()) continue;
    const std::string g = gaps(b, root->devicePixelRatio());
    if (!g.empty()) out << QStringLiteral("'%1': %2").arg(b->text(), QString::fromStdString(g));
  }
  return out.join(QStringLiteral("; ")).toStdString();
}

}  // namespace PillCheck
