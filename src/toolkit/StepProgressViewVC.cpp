/*
 * Builds a fixed 420 by 60 pixel strip of three step markers, two connecting lines and three
 * captions, all placed by absolute geometry in the constructor. setImage keeps each marker's
 * pixmap and its stored name in step. runProgressStep sets the markers and line states together
 * for one of three steps, then repaints the lines.
 */
#include "StepProgressViewVC.h"

#include "Color.h"
#include "CommUti.h"
#include "Images.h"
#include "StepLineView.h"

#include <QLabel>

namespace {
constexpr int kMarker = 20;
constexpr int kStepGap = 160;
}  // namespace

StepProgressViewVC::StepProgressViewVC(QWidget* parent) : QWidget(parent) {
  // Width 2*160+100 = 420 leaves 50 pixels beside the outer marker centres at x 50 and 370.
  resize(2 * kStepGap + 100, 60);
  for (int i = 0; i < 3; ++i) {
    // Marker centres fall at x 50, 210 and 370.
    const int cx = 50 + i * kStepGap;
    images_[i] = new QLabel(this);
    // For i=0 the marker spans x 40 to 60 and y 4 to 24, so its vertical centre is 14.
    images_[i]->setGeometry(cx - kMarker / 2, 4, kMarker, kMarker);
    labels_[i] = new QLabel(this);
    labels_[i]->setTextFormat(Qt::PlainText);
    labels_[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Each caption is 100 wide and centred under its marker, starting below the marker's bottom
    // edge at y 24.
    labels_[i]->setGeometry(cx - 50, 30, 100, 20);
    labels_[i]->setFont(CommUti::lightFont(12));
    QPalette pal = labels_[i]->palette();
    pal.setColor(QPalette::WindowText, getColor(255, 255, 255, 0.7f));
    labels_[i]->setPalette(pal);
    // Every marker starts with the plain image.
    setImage(i, QStringLiteral("step"));
  }
  for (int i = 0; i < 2; ++i) {
    lines_[i] = new StepLineView(this);
    // For i=0 the line starts at x 64, 4 pixels right of the first marker's edge at 60, and is 132
    // wide, so it ends 4 pixels before the next marker at 200; y 13 and height 2 centre it on the
    // markers' y 14.
    lines_[i]->setGeometry(50 + i * kStepGap + kMarker / 2 + 4, 13, kStepGap - kMarker - 8, 2);
  }
}

void StepProgressViewVC::setLabelString(const QString& label1, const QString& label2, const QString& label3) {
  labels_[0]->setText(label1);
  labels_[1]->setText(label2);
  labels_[2]->setText(label3);
}

void StepProgressViewVC::setImage(int index, const QString& name) {
  // The name is stored first so that imageName always matches what the label shows.
  imageNames_[index] = name;
  images_[index]->setPixmap(Images::pixmap(name, QSize(kMarker, kMarker)));
}

void StepProgressViewVC::runProgressStep(int step) {
  // Markers before the current step show done, the current one shows loading and later ones wait;
  // the line leading into a step counts as passed once that step is reached.
  switch (step) {
    case 1:
      lines_[0]->setIsRuned(false);
      lines_[1]->setIsRuned(false);
      setImage(0, QStringLiteral("step_loading"));
      setImage(1, QStringLiteral("step"));
      setImage(2, QStringLiteral("step"));
      break;
    case 2:
      lines_[0]->setIsRuned(true);
      lines_[1]->setIsRuned(false);
      setImage(0, QStringLiteral("step_ok"));
      setImage(1, QStringLiteral("step_loading"));
      setImage(2, QStringLiteral("step"));
      break;
    case 3:
      lines_[0]->setIsRuned(true);
      lines_[1]->setIsRuned(true);
      setImage(0, QStringLiteral("step_ok"));
      setImage(1, QStringLiteral("step_ok"));
      setImage(2, QStringLiteral("step_loading"));
      break;
    default:
      return;
  }
  // Both lines repaint on every step so that going back to an earlier step shows at once.
  lines_[0]->update();
  lines_[1]->update();
}
