#pragma once
#include <QColor>

// The interface's colours are given as 0–255 components with an alpha of 0–1.
inline QColor getColor(float red, float green, float blue, float alpha) {
  return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, alpha);
}
