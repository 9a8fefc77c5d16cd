#pragma once
#include "DialogViewController.h"

class QLabel;
class ProgressView;
class TextImageButton;

class DuplicationDetVCDelegate {
 public:
  virtual ~DuplicationDetVCDelegate() = default;
  virtual void cancelDetDuplicationButtonAction() {}
};

// The removal's progress: a bar and the path removed last; "Cancel" closes and stops the removal.
class DuplicationDetProgressViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit DuplicationDetProgressViewController(QWidget* parent = nullptr);
  void setDelegate(DuplicationDetVCDelegate* d) { delegate_ = d; }
  // Shows the value (at least 2) and the path; closes at 100 or more.
  void setRemoveProgress(float percent, const QString& path);
  void cancelEraserButtonAction();
  void closeWindow() { closeDialog(); }
  ProgressView* progressView() const { return proView_; }
  QLabel* eraserPathLabel() const { return eraserPathLabel_; }
  TextImageButton* cancelEraserButton() const { return cancelEraserButton_; }

 private:
  void addProView();
  DuplicationDetVCDelegate* delegate_ = nullptr;
  ProgressView* proView_ = nullptr;
  QLabel* eraserPathLabel_ = nullptr;
  TextImageButton* cancelEraserButton_ = nullptr;
};
