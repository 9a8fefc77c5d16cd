#pragma once
#include <QPoint>
#include <QWidget>

// The strip at the top of a TCImageWindow that holds its title bar; dragging it moves the window
// (not in full screen).
class VZTitlebarContainer : public QWidget {
  Q_OBJECT
 public:
  explicit VZTitlebarContainer(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  QPoint last_;
};
