/*
 * Returns the colour converted to the RGB spec through QColor::toRgb.
 */
#include "TCAdditions.h"

namespace TCAdditions {
QColor VZ_CGColorCreate(const QColor& color) { return color.toRgb(); }
}  // namespace TCAdditions
