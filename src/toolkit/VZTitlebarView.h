#pragma once
#include <QPainterPath>
#include <QWidget>
#include <functional>

class TCImageWindow;

// The title bar of a TCImageWindow: its top corners rounded (16), filled white unless the window
// gives a drawing function, with the window's title when it asks for one.
class VZTitlebarView : public QWidget {
  Q_OBJECT
 public:
  explicit VZTitlebarView(QWidget* parent = nullptr) : QWidget(parent) {}
  // The title's rectangle for the window's current title.
  QRectF getTitleFrame(const QFont& font) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};
