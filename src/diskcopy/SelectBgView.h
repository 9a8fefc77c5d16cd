#pragma once
#include <QWidget>

// Told when the pointer enters (true) or leaves (false) a slot's background.
class SelectBgViewDelegate {
 public:
  virtual ~SelectBgViewDelegate() = default;
  virtual void mouseInSelectBgView(bool /*inside*/) {}
};

// The hover-reporting background of a disk-copy slot.
class SelectBgView : public QWidget {
  Q_OBJECT
 public:
  explicit SelectBgView(QWidget* parent = nullptr) : QWidget(parent) {}
  void setDelegate(SelectBgViewDelegate* d) { delegate_ = d; }

 protected:
  void enterEvent(QEnterEvent*) override {
    if (delegate_) delegate_->mouseInSelectBgView(true);
  }
  void leaveEvent(QEvent*) override {
    if (delegate_) delegate_->mouseInSelectBgView(false);
  }

 private:
  SelectBgViewDelegate* delegate_ = nullptr;
};
