#pragma once
#include "DialogViewController.h"

class ProgressView;
class QLabel;
class TextImageButton;

// Told when the user asks to stop the run. Optional.
class FileEraserProVCDelegate {
 public:
  virtual ~FileEraserProVCDelegate() = default;
  virtual void cancelEraserButtonAction(QObject* sender) { (void)sender; }
};

// The progress of a shredding run: the level's standard, the item in hand, "n of m items", the
// bar and the elapsed time. "Cancel" only asks; the dialog stays open until its owner closes it
// at the end of the run.
class FileEraserProgressViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit FileEraserProgressViewController(QWidget* parent = nullptr);
  void setDelegate(FileEraserProVCDelegate* d) { delegate_ = d; }

  void addProView();
  // The bar never shows less than 2 %.
  void setRemoveProgress(float percent, const QString& path, const QString& round);
  void setUsedTimeLabelValue(const QString& text);
  void cancelEraserButtonAction();
  void closeWindow() { closeDialog(); }

  ProgressView* progressBar() const { return progressBar_; }
  TextImageButton* cancelEraserButton() const { return cancelEraserButton_; }
  QLabel* usedTimeLabel() const { return usedTimeLabel_; }
  QLabel* eraserPathLabel() const { return eraserPathLabel_; }
  QLabel* eraserTypeLabel() const { return eraserTypeLabel_; }
  QLabel* startLabel() const { return startLabel_; }
  QLabel* eraserRoundLabel() const { return eraserRoundLabel_; }
  QString eraserPath() const { return eraserPath_; }

 private:
  ProgressView* progressBar_ = nullptr;
  TextImageButton* cancelEraserButton_ = nullptr;
  QLabel* usedTimeLabel_ = nullptr;
  QLabel* eraserPathLabel_ = nullptr;
  QLabel* eraserTypeLabel_ = nullptr;
  QLabel* startLabel_ = nullptr;
  QLabel* eraserRoundLabel_ = nullptr;
  QString eraserPath_;
  FileEraserProVCDelegate* delegate_ = nullptr;
};
