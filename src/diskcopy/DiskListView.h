#pragma once
#include <QWidget>

// Told of the pointer entering and leaving a drive tile, and of a click on it.
class DiskListViewDelegate {
 public:
  virtual ~DiskListViewDelegate() = default;
  virtual void doSelectDisk() {}
  virtual void mouseInView() {}
  virtual void mouseOutView() {}
};

// The hover and click area of a drive tile; lights a rounded strip while the pointer is inside.
// Enter or Space on it does what a click does; its focus ring goes round that strip.
class DiskListView : public QWidget {
  Q_OBJECT
 public:
  explicit DiskListView(QWidget* parent = nullptr);
  void setDiskViewDelegate(DiskListViewDelegate* d) { delegate_ = d; }
  bool mouseIn() const { return mouseIn_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  DiskListViewDelegate* delegate_ = nullptr;
  bool mouseIn_ = false;
};
