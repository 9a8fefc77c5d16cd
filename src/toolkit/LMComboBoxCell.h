#pragma once
#include <QPalette>
#include <QRect>
#include <QString>

class QPainter;

// The face of an LMComboBox: a white pill with the "ic_filter@2x" icon and the value, which is cut
// to 100 by 20 points whatever the frame.
class LMComboBoxCell {
 public:
  static constexpr QRect kValueRect{30, 4, 100, 20};
  static void drawWithFrame(QPainter& painter, const QRect& frame, const QString& value, const QPalette& palette);
};
