#pragma once
#include <QColor>
#include <QString>
#include <QWidget>

// Told of a click on the round scan button, with the scanning flag after the click.
class MLIndicatorViewDelegate {
 public:
  virtual ~MLIndicatorViewDelegate() = default;
  virtual void buttonAction(bool /*isScaning*/) {}
};

// The duplicate finder's round scan button (80 x 80): a disc with a ring, and while scanning a
// percentage arc; a short text in the middle.
class MLCircularIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit MLCircularIndicator(QWidget* parent = nullptr);

  void setDelegate(MLIndicatorViewDelegate* d) { delegate_ = d; }
  void setPercentage(double p);
  double percentage() const { return percentage_; }
  void setIsScaning(bool on);
  bool isScaning() const { return isScaning_; }
  // Clicks are accepted only when enabled.
  void setButtonEnabled(bool on) { isEnd_ = on; update(); }
  bool isEnd() const { return isEnd_; }
  // Clicks leave the scanning flag as it is.
  void setNotScan(bool on) { isScan_ = on; }
  void setTextStr(const QString& text);
  QString textStr() const { return textStr_; }
  void setClockwise(bool on) { clockwise_ = on; update(); }
  void setIndicatorColor(const QColor& c) { indicatorColor_ = c; update(); }
  bool isEntered() const { return isEntered_; }

  // What a click does (also from tests).
  void click();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  MLIndicatorViewDelegate* delegate_ = nullptr;
  bool isEntered_ = false;
  bool isScaning_ = false;
  bool isEnd_ = true;
  bool isScan_ = false;
  bool clockwise_ = true;
  double percentage_ = 0;
  QString textStr_;
  QColor indicatorColor_{29, 130, 252};
};
