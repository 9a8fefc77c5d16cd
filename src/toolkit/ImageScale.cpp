/*
 * Scales an image to a target size, either exactly or keeping its proportions, with smooth
 * filtering.
 */
#include "ImageScale.h"

#include <algorithm>
#include <cmath>

namespace ImageScale {

QImage scaleImage(const QImage& image, const QSize& size, bool proportionally) {
  if (image.isNull() || size.isEmpty()) return {};
  QSize target = size;
  if (proportionally) {
    // A 400x200 image into 100x100 gives a ratio of min(0.25, 0.5) = 0.25 and a size of 100x50;
    // the max with 1 keeps a very thin result at least one pixel wide and high.
    const double ratio = std::min(double(size.width()) / image.width(), double(size.height()) / image.height());
    target = QSize(std::max(1, int(std::lround(image.width() * ratio))),
                   std::max(1, int(std::lround(image.height() * ratio))));
  }
  return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace ImageScale
