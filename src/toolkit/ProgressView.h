#pragma once
#include <QWidget>

class ProgressBar;

// The progress bar of every progress dialog: a flat, rounded track 6 points high with a bar whose
// width is a percentage of the track. Dialogs start it at 2 so that a stub shows at once.
class ProgressView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 6;
  explicit ProgressView(QWidget* parent = nullptr);
  explicit ProgressView(const QRect& frame, QWidget* parent = nullptr);

  // Within one point of full draws as full; above 100 never overflows; negative or not a number
  // draws as 0.
  void changeProgressValue(float percent);
  // The bar's width in points for a percentage on a track of a width.
  static qreal barWidthFor(qreal trackWidth, float percent);
  ProgressBar* bar() const { return pProgress1_; }
  float percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void layoutBar();
  ProgressBar* pProgress1_;
  float percent_ = 0;
};
