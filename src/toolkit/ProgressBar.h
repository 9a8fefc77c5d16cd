#pragma once
#include <QWidget>

// The filled part of a ProgressView, 6 points high; the track sets its width.
class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent = nullptr);
  qreal barWidth() const { return barWidth_; }
  void setBarWidth(qreal width);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal barWidth_ = 0;
};
