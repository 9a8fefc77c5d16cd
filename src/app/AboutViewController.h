#pragma once
#include "DialogViewController.h"

#include <QUrl>
#include <functional>

class QLabel;
class TextImageButton;

// The About dialog: the program's name, version and a link to the maker's page ("AboutURL").
// Shown with presentDialog from the application menu; it closes its host itself.
class AboutViewController : public DialogViewController {
  Q_OBJECT
 public:
  // How a link is opened; by default the workspace opens it as the invoking user (http/https only).
  using UrlOpener = std::function<bool(const QUrl&)>;

  explicit AboutViewController(QWidget* parent = nullptr);

  void awakeFromNib() {}
  void closeWindow() { closeDialog(); }
  // Opens the maker's page; the dialog stays open.
  void aboutButtonAction();

  void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* versionLabel() const { return versionLabel_; }
  TextImageButton* aboutButton() const { return aboutButton_; }
  TextImageButton* closeButton() const { return closeButton_; }

  // The version this build carries ("1.0.0").
  static QString applicationVersion();

 private:
  QWidget* titleBarView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  TextImageButton* aboutButton_ = nullptr;
  TextImageButton* closeButton_ = nullptr;
  UrlOpener openUrl_;
};
