#pragma once
#include <QColor>

// A colour as plain RGB components for gradient and layer drawing: grey levels and other colour
// models come out as their RGB equivalent, alpha kept.
namespace TCAdditions {
QColor VZ_CGColorCreate(const QColor& color);
}
