#pragma once
#include <QImage>
#include <QSize>

// Scaled copies of images for lists that show pictures at a fixed size.
namespace ImageScale {
// A null image for a null image; otherwise a copy at the target size, or, proportionally, at the
// source size times the smaller of the two ratios target/source (smooth either way).
QImage scaleImage(const QImage& image, const QSize& size, bool proportionally);
}  // namespace ImageScale
