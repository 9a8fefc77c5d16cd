#pragma once
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

class CustemTypeButtonViewDelegate {
 public:
  virtual ~CustemTypeButtonViewDelegate() = default;
  virtual void mouseClickAction(int tag) = 0;
};

// One tool button of the sidebar: selection background, icon and title.
class CustemTypeButtonView : public QWidget {
  Q_OBJECT
 public:
  explicit CustemTypeButtonView(QWidget* parent = nullptr);
  static constexpr QSize kIconSize{16, 16};
  static constexpr QSize kSelectionSize{166, 28};
  void loadView();
  void buttonClick(bool selected) { isClick_ = selected; }
  void setButtonEnden(bool enabled) { isEnd_ = enabled; }
  bool isClick() const { return isClick_; }
  bool isEnd() const { return isEnd_; }

  QString iconImage;     // image name
  QString sleIconImage;  // image name when selected
  QString nameStr;
  int butTag = 0;
  CustemTypeButtonViewDelegate* delegate = nullptr;

  QLabel* nameLabel() const { return nameLabel_; }
  QLabel* iconImageView() const { return iconImageView_; }
  QLabel* sleBgImageView() const { return sleBgImageView_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void activate();
  // Brings the subviews to the look of the selection, when they show another.
  void showState();
  QLabel* sleBgImageView_ = nullptr;
  QLabel* iconImageView_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  bool isClick_ = false;
  bool isEnd_ = true;
  int shownState_ = -1;  // what the subviews show now: 0 plain, 1 selected
};
