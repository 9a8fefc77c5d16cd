#pragma once
#include "DialogViewController.h"

class QLabel;
class TextImageButton;

// The notice after an export of the history: where the page went, or that it could not be
// written. Shown with presentDialog; "OK" closes it.
class ExportViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit ExportViewController(QWidget* parent = nullptr);
  // reason: why nothing was written, in words (shown after the path).
  void setExportResult(bool ok, const QString& path, const QString& reason = {});
  void closeWindow() { closeDialog(); }

  TextImageButton* closeButton() const { return closeButton_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* pathLabel() const { return pathLabel_; }

 private:
  TextImageButton* closeButton_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* pathLabel_ = nullptr;
};
