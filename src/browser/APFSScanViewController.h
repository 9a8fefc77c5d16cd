#pragma once
#include "DialogViewController.h"

#include <QUrl>
#include <functional>

class TCImageButton;
class TextImageButton;

// The notice shown instead of cleaning Safari when the user's Safari folder cannot be written.
// "OK" closes it; the link opens a help page in the user's browser.
class APFSScanViewController : public DialogViewController {
  Q_OBJECT
 public:
  explicit APFSScanViewController(QWidget* parent = nullptr);
  void okButtonAction() { closeDialog(); }
  void linkButtonAction();
  void setOpenUrl(std::function<bool(const QUrl&)> open) { openUrl_ = std::move(open); }
  TextImageButton* okButton() const { return okButton_; }
  TextImageButton* linkButton() const { return linkButton_; }

 private:
  TextImageButton* okButton_ = nullptr;
  TextImageButton* linkButton_ = nullptr;
  std::function<bool(const QUrl&)> openUrl_;
};
