#pragma once
#include "DialogViewController.h"

class ProgressView;
class QLabel;

// The progress of a format: which volume, the step diskutil is at, and the bar. It has no
// "Cancel": a format stopped half-way leaves a volume with no usable file system. Its owner
// closes it when the format ends.
class FormatProViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit FormatProViewController(QWidget* parent = nullptr);
  void setVolumeName(const QString& name);
  // The bar never shows less than 2 %.
  void setProgress(int percent, const QString& step);
  void closeWindow() { closeDialog(); }

  ProgressView* progressBar() const { return progressBar_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* stepLabel() const { return stepLabel_; }

 private:
  ProgressView* progressBar_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* stepLabel_ = nullptr;
};
