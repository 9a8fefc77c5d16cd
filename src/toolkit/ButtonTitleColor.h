#pragma once
#include <QAbstractButton>
#include <QColor>

// A title colour for plain buttons.
namespace ButtonTitleColor {
void setTitleTextColor(QAbstractButton* button, const QColor& color);
// Always white, whatever was set.
QColor titleTextColor(const QAbstractButton* button);
}  // namespace ButtonTitleColor
