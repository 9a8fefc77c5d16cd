#pragma once
#include <QWidget>

class QLabel;
class StepLineView;

// A three-step progress indicator: three markers ("step", "step_loading", "step_ok") joined by two
// lines, with a caption under each marker.
class StepProgressViewVC : public QWidget {
  Q_OBJECT
 public:
  explicit StepProgressViewVC(QWidget* parent = nullptr);
  void setLabelString(const QString& label1, const QString& label2, const QString& label3);
  // 1 to 3; any other step changes nothing.
  void runProgressStep(int step);

  QLabel* label_1() const { return labels_[0]; }
  QLabel* label_2() const { return labels_[1]; }
  QLabel* label_3() const { return labels_[2]; }
  StepLineView* line_1() const { return lines_[0]; }
  StepLineView* line_2() const { return lines_[1]; }
  QLabel* image_1() const { return images_[0]; }
  QLabel* image_2() const { return images_[1]; }
  QLabel* image_3() const { return images_[2]; }
  // The image names the markers show now.
  QString imageName(int index) const { return imageNames_[index]; }

 private:
  void setImage(int index, const QString& name);
  QLabel* labels_[3];
  StepLineView* lines_[2];
  QLabel* images_[3];
  QString imageNames_[3];
};
