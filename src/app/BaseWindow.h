#pragma once
#include <QPoint>
#include <QWidget>

// The main window: no system title bar, a fixed size, rounded dark content with a shadow margin,
// moved by dragging its background. Closing it ends the program.
class BaseWindow : public QWidget {
  Q_OBJECT
 public:
  explicit BaseWindow(const QSize& contentSize, QWidget* parent = nullptr);
  // The area inside the shadow margin that holds the window's content.
  QWidget* contentView() const { return content_; }

 Q_SIGNALS:
  void windowWillClose();

 protected:
  void closeEvent(QCloseEvent* e) override;
  // Tab visits only what is in view, in reading order (see FocusChain).
  bool focusNextPrevChild(bool next) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* content_;
  QPoint dragOffset_;
  bool dragging_ = false;
};
