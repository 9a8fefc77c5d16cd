#pragma once
#include <QColor>
#include <QWidget>

// A view that only fills its bounds as a rounded rectangle (radius 4) in one colour, after the
// inherited drawing.
class RoundedBgView : public QWidget {
  Q_OBJECT
 public:
  RoundedBgView(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}
  QColor fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor fill_;
};
