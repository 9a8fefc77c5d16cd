#pragma once
#include <QColor>
#include <QWidget>

// A plain base view with a background colour (clear at first) kept for its subclasses.
class MLGlassView : public QWidget {
  Q_OBJECT
 public:
  explicit MLGlassView(QWidget* parent = nullptr) : QWidget(parent) {}
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& c) { backgroundColor_ = c; }

 private:
  QColor backgroundColor_ = Qt::transparent;
};
